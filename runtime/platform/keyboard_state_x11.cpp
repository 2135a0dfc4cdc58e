// X11 backend of the keyboard state: Xkb indicators for the locks and XQueryKeymap for the
// held keys, on a display connection of its own so that it never interferes with the
// window's.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "runtime/platform/keyboard_state.h"

namespace {

// Where an indicator sits in the indicator state word; -1 when the server has none.
struct IndicatorBits {
    int scroll_lock = -1;
    int caps_lock = -1;
    int num_lock = -1;
};

struct Connection {
    Display* display = nullptr;
    bool tried = false;
    bool bits_known = false;
    IndicatorBits bits;
};

Connection connection;

// The state a test put in the host's place, one bit a field, with SEAM_ON set while it
// stands in: a test may replace it while the housekeeping thread polls, and one word keeps
// every reading whole.
constexpr uint32_t SEAM_ON = 1u << 31;
std::atomic<uint32_t> seam_word{0};

// The fields of HostKeyboardState in the order of their bits.
constexpr bool HostKeyboardState::*SEAM_FIELDS[] = {
    &HostKeyboardState::scroll_lock_on,  &HostKeyboardState::caps_lock_on,
    &HostKeyboardState::num_lock_on,     &HostKeyboardState::scroll_lock_down,
    &HostKeyboardState::left_shift_down, &HostKeyboardState::right_shift_down,
    &HostKeyboardState::left_ctrl_down,  &HostKeyboardState::right_ctrl_down,
    &HostKeyboardState::left_alt_down,   &HostKeyboardState::right_alt_down,
};

bool seam_state(HostKeyboardState* state) {
    const uint32_t word = seam_word.load(std::memory_order_acquire);
    if ((word & SEAM_ON) == 0) return false;
    for (size_t bit = 0; bit < std::size(SEAM_FIELDS); ++bit)
        state->*SEAM_FIELDS[bit] = (word >> bit & 1) != 0;
    return true;
}

Display* keyboard_display() {
    if (!connection.tried) {
        connection.tried = true;
        const char* name = std::getenv("DISPLAY");
        if (name != nullptr && name[0] != '\0') connection.display = XOpenDisplay(nullptr);
    }
    return connection.display;
}

bool indicator_on(Display* display, const char* name) {
    Atom atom = XInternAtom(display, name, False);
    Bool on = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
        return false;
    }
    return on != False;
}

int indicator_bit(Display* display, const char* name) {
    Atom atom = XInternAtom(display, name, False);
    int index = -1;
    if (atom == None || !XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr)) {
        return -1;
    }
    return index;
}

bool bit_on(unsigned int state, int bit) {
    return bit >= 0 && (state & (1u << bit)) != 0;
}

bool key_held(Display* display, const char keymap[32], KeySym symbol) {
    KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keymap[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

HostKeyboardState platform_keyboard_state() {
    HostKeyboardState state;
    if (seam_state(&state)) return state;
    Display* display = keyboard_display();
    if (display == nullptr) return state;
    state.scroll_lock_on = indicator_on(display, "Scroll Lock");
    state.caps_lock_on = indicator_on(display, "Caps Lock");
    state.num_lock_on = indicator_on(display, "Num Lock");
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    state.scroll_lock_down = key_held(display, keymap, XK_Scroll_Lock);
    state.left_shift_down = key_held(display, keymap, XK_Shift_L);
    state.right_shift_down = key_held(display, keymap, XK_Shift_R);
    state.left_ctrl_down = key_held(display, keymap, XK_Control_L);
    state.right_ctrl_down = key_held(display, keymap, XK_Control_R);
    state.left_alt_down = key_held(display, keymap, XK_Alt_L);
    state.right_alt_down = key_held(display, keymap, XK_Alt_R);
    return state;
}

HostKeyboardState platform_lock_toggles() {
    HostKeyboardState state;
    HostKeyboardState seam_answer;
    if (seam_state(&seam_answer)) {
        // Only the toggles, as the host's answer would have them.
        state.scroll_lock_on = seam_answer.scroll_lock_on;
        state.caps_lock_on = seam_answer.caps_lock_on;
        state.num_lock_on = seam_answer.num_lock_on;
        return state;
    }
    Display* display = keyboard_display();
    if (display == nullptr) return state;
    // The indicators' places are looked up once; after that one request reads all three.
    if (!connection.bits_known) {
        connection.bits_known = true;
        connection.bits = {indicator_bit(display, "Scroll Lock"),
                           indicator_bit(display, "Caps Lock"), indicator_bit(display, "Num Lock")};
    }
    unsigned int indicators = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &indicators) != Success) return state;
    state.scroll_lock_on = bit_on(indicators, connection.bits.scroll_lock);
    state.caps_lock_on = bit_on(indicators, connection.bits.caps_lock);
    state.num_lock_on = bit_on(indicators, connection.bits.num_lock);
    return state;
}

void keyboard_state_seam_set(const HostKeyboardState* state) {
    uint32_t word = 0;
    if (state != nullptr) {
        word = SEAM_ON;
        for (size_t bit = 0; bit < std::size(SEAM_FIELDS); ++bit)
            if (state->*SEAM_FIELDS[bit]) word |= 1u << bit;
    }
    seam_word.store(word, std::memory_order_release);
}

// X11 backend of the keyboard state: Xkb indicators for the locks and XQueryKeymap for the
// held keys, on a display connection of its own so that it never interferes with the
// window's.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/platform/private/keyboard_state_backend.h"

namespace {

// Where an indicator sits in the indicator state word; -1 when the server has none.
struct IndicatorBits {
    int scroll_lock = -1;
    int caps_lock = -1;
    int num_lock = -1;
};

// Both host reads share this one connection; tried stops a missing or refused display from being
// retried on every poll, and bits_known does the same for the indicator lookup. Nothing locks it,
// since the header allows only one calling thread at a time.
struct Connection {
    Display* display = nullptr;
    bool tried = false;
    bool bits_known = false;
    IndicatorBits bits;
};

Connection connection;

Display* keyboard_display() {
    if (!connection.tried) {
        connection.tried = true;
        const char* name = std::getenv("DISPLAY");
        // XOpenDisplay(nullptr) reads DISPLAY itself; the check only skips the attempt when
        // DISPLAY is unset or empty, and a failed open stays null for the rest of the run.
        if (name != nullptr && name[0] != '\0') connection.display = XOpenDisplay(nullptr);
    }
    return connection.display;
}

bool indicator_on(Display* display, const char* name) {
    Atom atom = XInternAtom(display, name, False);
    Bool on = False;
    // Any failure to find or read the named indicator counts as off.
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
        return false;
    }
    return on != False;
}

// Returns the indicator's index in the state word; -1 tells bit_on that the server has no such
// indicator.
int indicator_bit(Display* display, const char* name) {
    Atom atom = XInternAtom(display, name, False);
    int index = -1;
    if (atom == None || !XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr)) {
        return -1;
    }
    return index;
}

// For example, bit 1 of state 0b10 is on; bit -1 is off without shifting by a negative count.
bool bit_on(unsigned int state, int bit) {
    return bit >= 0 && (state & (1u << bit)) != 0;
}

// The keymap holds one bit per keycode over 32 bytes: keycode 50 is byte 6, bit 2. A keycode of 0
// means no key carries the symbol, so the key reads as up.
bool key_held(Display* display, const char keymap[32], KeySym symbol) {
    KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keymap[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

HostKeyboardState host_keyboard_state() {
    HostKeyboardState state;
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

HostKeyboardState host_lock_toggles() {
    HostKeyboardState state;
    Display* display = keyboard_display();
    if (display == nullptr) return state;
    // The indicators' places are looked up once; after that one request reads all three.
    if (!connection.bits_known) {
        // Set before the lookup, so indicators that were not found keep -1 and are not looked up
        // again.
        connection.bits_known = true;
        connection.bits = {indicator_bit(display, "Scroll Lock"),
                           indicator_bit(display, "Caps Lock"), indicator_bit(display, "Num Lock")};
    }
    unsigned int indicators = 0;
    // If the request fails, all three toggles stay off.
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &indicators) != Success) return state;
    state.scroll_lock_on = bit_on(indicators, connection.bits.scroll_lock);
    state.caps_lock_on = bit_on(indicators, connection.bits.caps_lock);
    state.num_lock_on = bit_on(indicators, connection.bits.num_lock);
    return state;
}

// The window's key events turned into key codes, the held-key test with keypad twins, the
// BIOS keyboard status bytes, and the lock keys taken from the host.
#include "runtime/input/keyboard.h"

#include <atomic>

#include "runtime/core/memory.h"
#include "runtime/input/private/intake.h"
#include "runtime/platform/keyboard_state.h"

namespace {

// BIOS data area: the keyboard status bytes. 417h and 418h are the classic shift flags,
// 496h the enhanced keyboard's flags for the right-hand Ctrl and Alt keys.
constexpr uint32_t KEYBOARD_FLAGS_1 = 0x417;
constexpr uint32_t KEYBOARD_FLAGS_2 = 0x418;
constexpr uint32_t KEYBOARD_FLAGS_3 = 0x496;
constexpr uint8_t ENHANCED_KEYBOARD = 0x10;

struct StatusBit {
    uint32_t address;
    uint8_t bit;
    int32_t code;
    int32_t other_code;  // a second key that sets the bit too; 0 when none
};

// clang-format off
constexpr StatusBit STATUS_BITS[] = {
    // byte             bit   held code              or this one
    {KEYBOARD_FLAGS_1,  0x01, KEY_RIGHT_SHIFT,       0},
    {KEYBOARD_FLAGS_1,  0x02, KEY_LEFT_SHIFT,        0},
    {KEYBOARD_FLAGS_1,  0x04, KEY_LEFT_CTRL,         KEY_RIGHT_CTRL},
    {KEYBOARD_FLAGS_1,  0x08, KEY_LEFT_ALT,          KEY_RIGHT_ALT},
    {KEYBOARD_FLAGS_1,  0x10, STATE_SCROLL_LOCK_ON,  0},
    {KEYBOARD_FLAGS_1,  0x20, KEY_NUM_LOCK,          0},
    {KEYBOARD_FLAGS_1,  0x40, KEY_CAPS_LOCK,         0},
    {KEYBOARD_FLAGS_1,  0x80, STATE_INSERT_ON,       0},
    {KEYBOARD_FLAGS_2,  0x01, KEY_LEFT_CTRL,         0},
    {KEYBOARD_FLAGS_2,  0x02, KEY_LEFT_ALT,          0},
    {KEYBOARD_FLAGS_2,  0x04, KEY_SYSTEM_REQUEST,    0},
    {KEYBOARD_FLAGS_2,  0x08, KEY_PAUSE,             0},
    {KEYBOARD_FLAGS_2,  0x10, KEY_SCROLL_LOCK,       0},
    {KEYBOARD_FLAGS_2,  0x80, KEY_INSERT,            0},
    {KEYBOARD_FLAGS_3,  0x04, KEY_RIGHT_CTRL,        0},
    {KEYBOARD_FLAGS_3,  0x08, KEY_RIGHT_ALT,         0},
};

// The window library's special keys: F1 to F12, the cursor and editing keys, and the
// modifiers, each with its key code.
struct SpecialKey { int32_t glut_key; int32_t code; };
constexpr SpecialKey SPECIAL_KEYS[] = {
    {1, 0x3B00}, {2, 0x3C00}, {3, 0x3D00}, {4, 0x3E00}, {5, 0x3F00}, {6, 0x4000},
    {7, 0x4100}, {8, 0x4200}, {9, 0x4300}, {10, 0x4400}, {11, 0x8500}, {12, 0x8600},
    {100, 0x4B00}, {101, 0x4800}, {102, 0x4D00}, {103, 0x5000}, {104, 0x4900},
    {105, 0x5100}, {106, 0x4700}, {107, 0x4F00}, {108, 0x5200},
    {112, KEY_LEFT_SHIFT}, {113, KEY_RIGHT_SHIFT}, {114, KEY_LEFT_CTRL},
    {115, KEY_RIGHT_CTRL}, {116, KEY_LEFT_ALT}, {117, KEY_RIGHT_ALT},
};

// Keypad keys have no source in this system, but a held test names the main key and
// accepts its keypad twin: the characters by code, the navigation keys by scan code 71-83.
struct Twin { int32_t code; int32_t twin; };
constexpr Twin CHARACTER_TWINS[] = {
    {13, 100271}, {42, 100268}, {43, 100270}, {45, 100269}, {46, 100266}, {47, 100267},
};
constexpr int32_t NAVIGATION_TWINS[] = {
    // scan codes 71 to 83; 0 where the scan code has no twin (74 and 78)
    200007, 200008, 200009, 0, 200004, 200005, 200006, 0, 200001, 200002, 200003, 200000, 200010,
};
// clang-format on

constexpr int32_t CTRL_LINE_FEED = 10;
constexpr int32_t DELETE_CHARACTER = 127;

int32_t keypad_twin(int32_t code) {
    for (const Twin& twin : CHARACTER_TWINS) {
        if (twin.code == code) return twin.twin;
    }
    if (code >= '0' && code <= '9') return 100256 + (code - '0');
    if (code > 0xFF && code <= 0xFFFF && code % 256 == 0) {
        const int32_t scan = code / 256;
        if (scan >= 71 && scan <= 83) return NAVIGATION_TWINS[scan - 71];
    }
    return 0;
}

void send(int32_t code, KeyDirection direction) {
    if (direction == KeyDirection::PRESSED) {
        key_down(code);
    } else {
        key_up(code);
    }
}

// The lock toggles the housekeeping thread's poll found and hands to the intake: one word
// with a bit per toggle and, above them, the number of the posting, which is 0 until the
// first. The housekeeping thread alone writes it; the intake acts on each posting once.
constexpr uint32_t SCROLL_LOCK_TOGGLE = 1;
constexpr uint32_t CAPS_LOCK_TOGGLE = 2;
constexpr uint32_t NUM_LOCK_TOGGLE = 4;
constexpr uint32_t TOGGLE_BITS = 7;
constexpr uint32_t POSTING_SHIFT = 3;
std::atomic<uint32_t> posted_lock_toggles{0};

// The posting the intake followed last; intake thread only.
uint32_t posting_followed = 0;

uint32_t toggles_of(const HostKeyboardState& host) {
    return (host.scroll_lock_on ? SCROLL_LOCK_TOGGLE : 0) |
           (host.caps_lock_on ? CAPS_LOCK_TOGGLE : 0) | (host.num_lock_on ? NUM_LOCK_TOGGLE : 0);
}

// The toggles as the intake holds them.
uint32_t held_toggles() {
    return (held(STATE_SCROLL_LOCK_ON) ? SCROLL_LOCK_TOGGLE : 0) |
           (held(KEY_CAPS_LOCK) ? CAPS_LOCK_TOGGLE : 0) |
           (held(KEY_NUM_LOCK) ? NUM_LOCK_TOGGLE : 0);
}

// A lock counts as held while its host toggle is on: pressed when the toggle turns on,
// released when it turns off, so the program sees the change as a key event. Tells
// whether it changed.
bool follow_lock(int32_t code, bool host_on) {
    if (held(code) == host_on) return false;
    if (host_on) {
        key_down(code);
    } else {
        key_up(code);
    }
    return true;
}

}  // namespace

void update_keyboard_status() {
    uint8_t flags_1 = 0;
    uint8_t flags_2 = 0;
    uint8_t flags_3 = ENHANCED_KEYBOARD;
    for (const StatusBit& status : STATUS_BITS) {
        const bool set = key_is_down(status.code) != 0 ||
                         (status.other_code != 0 && key_is_down(status.other_code) != 0);
        if (!set) continue;
        uint8_t& flags = status.address == KEYBOARD_FLAGS_1   ? flags_1
                         : status.address == KEYBOARD_FLAGS_2 ? flags_2
                                                              : flags_3;
        flags |= status.bit;
    }
    low_memory_store(KEYBOARD_FLAGS_1, flags_1);
    low_memory_store(KEYBOARD_FLAGS_2, flags_2);
    low_memory_store(KEYBOARD_FLAGS_3, flags_3);
}

int32_t key_is_down(int32_t code) {
    if (held(code)) return 1;
    const int32_t twin = keypad_twin(code);
    return twin != 0 && held(twin) ? 1 : 0;
}

void normalize_char_key(int32_t character, KeyDirection direction, KeyModifiers modifiers) {
    int32_t code = character;
    if (modifiers.ctrl) {
        // The window delivers Ctrl+Enter as a line feed and Ctrl+letter as its control
        // character; the intake wants Enter and the letter, with Ctrl held.
        if (code == CTRL_LINE_FEED) {
            code = 13;
        } else if (code >= 1 && code <= 26) {
            code += modifiers.shift ? 'A' - 1 : 'a' - 1;
        }
    }
    if (code == DELETE_CHARACTER) code = KEY_DELETE;
    send(code, direction);
}

void normalize_special_key(int32_t key, KeyDirection direction) {
    for (const SpecialKey& special : SPECIAL_KEYS) {
        if (special.glut_key == key) {
            send(special.code, direction);
            return;
        }
    }
}

void keyboard_seed_from_host() {
    // Scroll Lock's on state is taken without a key event; then every modifier held down
    // right now is pressed, in this fixed order, and the toggled locks after them.
    const HostKeyboardState host = platform_keyboard_state();
    if (host.scroll_lock_on) held_add(STATE_SCROLL_LOCK_ON);
    const struct {
        bool down;
        int32_t code;
    } held_keys[] = {
        {host.scroll_lock_down, KEY_SCROLL_LOCK}, {host.left_shift_down, KEY_LEFT_SHIFT},
        {host.right_shift_down, KEY_RIGHT_SHIFT}, {host.left_ctrl_down, KEY_LEFT_CTRL},
        {host.right_ctrl_down, KEY_RIGHT_CTRL},   {host.left_alt_down, KEY_LEFT_ALT},
        {host.right_alt_down, KEY_RIGHT_ALT},     {host.caps_lock_on, KEY_CAPS_LOCK},
        {host.num_lock_on, KEY_NUM_LOCK},
    };
    for (const auto& key : held_keys) {
        if (key.down) key_down(key.code);
    }
    update_keyboard_status();
}

void keyboard_release_lost_modifiers(KeyModifiers down) {
    // A modifier held when the window lost the keyboard (Alt+Tab to another window) never
    // sees its release here, and would turn every later key into an Alt or Ctrl key.
    const struct {
        bool down;
        int32_t left;
        int32_t right;
    } modifiers[] = {
        {down.shift, KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT},
        {down.ctrl, KEY_LEFT_CTRL, KEY_RIGHT_CTRL},
        {down.alt, KEY_LEFT_ALT, KEY_RIGHT_ALT},
    };
    for (const auto& modifier : modifiers) {
        if (modifier.down) continue;
        for (const int32_t code : {modifier.left, modifier.right}) {
            if (held(code)) key_up(code);
        }
    }
}

void keyboard_poll_lock_keys() {
    // The user may toggle a lock while another window has the keyboard; the host's
    // toggles are the truth. A reading that neither differs from what the intake holds
    // nor from the last posting is not posted, so a lock key pressed in the window just
    // after a reading is not undone by it.
    const uint32_t toggles = toggles_of(platform_lock_toggles());
    const uint32_t posted = posted_lock_toggles.load(std::memory_order_relaxed);
    uint32_t posting = posted >> POSTING_SHIFT;
    const bool differs_from_posted = posting != 0 && toggles != (posted & TOGGLE_BITS);
    if (toggles == held_toggles() && !differs_from_posted) return;
    // Posting numbers skip 0, which means that nothing has been posted.
    if (++posting == (UINT32_MAX >> POSTING_SHIFT) + 1) posting = 1;
    posted_lock_toggles.store(posting << POSTING_SHIFT | toggles, std::memory_order_release);
}

void keyboard_follow_lock_keys() {
    const uint32_t posted = posted_lock_toggles.load(std::memory_order_acquire);
    const uint32_t posting = posted >> POSTING_SHIFT;
    if (posting == posting_followed) return;
    posting_followed = posting;
    const bool scroll_lock_on = (posted & SCROLL_LOCK_TOGGLE) != 0;
    if (held(STATE_SCROLL_LOCK_ON) != scroll_lock_on) {
        if (scroll_lock_on) {
            held_add(STATE_SCROLL_LOCK_ON);
        } else {
            held_remove(STATE_SCROLL_LOCK_ON);
        }
        update_keyboard_status();
    }
    if (follow_lock(KEY_CAPS_LOCK, (posted & CAPS_LOCK_TOGGLE) != 0)) update_keyboard_status();
    if (follow_lock(KEY_NUM_LOCK, (posted & NUM_LOCK_TOGGLE) != 0)) update_keyboard_status();
}

void lock_keys_init() {
    posting_followed = posted_lock_toggles.load(std::memory_order_acquire) >> POSTING_SHIFT;
}

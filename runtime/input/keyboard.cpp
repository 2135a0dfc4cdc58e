// The keyboard's start-up steps and its lock-key poll.
#include "runtime/input/keyboard.h"

#include <atomic>

#include "runtime/core/memory.h"
#include "runtime/platform/keyboard_state.h"

uint8_t scan_code_queue[SCAN_CODE_QUEUE_SIZE];

namespace {

// BIOS data area: the keyboard buffer's head and tail words hold offsets from 400h; the
// buffer itself runs from 41Eh to 43Dh, so 1Eh is its first entry.
constexpr uint32_t KEYBOARD_BUFFER_HEAD = 0x41A;
constexpr uint32_t KEYBOARD_BUFFER_TAIL = 0x41C;
constexpr uint8_t KEYBOARD_BUFFER_START = 0x1E;

// The queue's first byte: a break code no key makes, so that a read before any key finds
// nothing new.
constexpr uint8_t SCAN_CODE_QUEUE_FIRST = 129;

// FIXME: the three lock states stand in for their entries in the held-key list, which
// arrives with the key intake. Written by start-up and the housekeeping thread's poll.
std::atomic<bool> scroll_lock_on{false};
std::atomic<bool> caps_lock_held{false};
std::atomic<bool> num_lock_held{false};

// A lock held while its host toggle is on: pressed when the toggle turns on, released when
// it turns off, so the intake sees the change as a key event.
void follow_lock(std::atomic<bool>& held, int32_t code, bool host_on) {
    if (held.load(std::memory_order_acquire) == host_on) return;
    held.store(host_on, std::memory_order_release);
    if (host_on) {
        key_down(code);
    } else {
        key_up(code);
    }
}

}  // namespace

void scan_code_queue_init() {
    scan_code_queue[0] = SCAN_CODE_QUEUE_FIRST;
}

void keyboard_seed_from_host() {
    // Scroll Lock's on state is taken without a key event; then every modifier held down
    // right now is pressed, in this fixed order, and the toggled locks after them.
    const HostKeyboardState host = platform_keyboard_state();
    scroll_lock_on.store(host.scroll_lock_on, std::memory_order_release);
    const struct {
        bool down;
        int32_t code;
    } held_keys[] = {
        {host.scroll_lock_down, KEY_SCROLL_LOCK}, {host.left_shift_down, KEY_LEFT_SHIFT},
        {host.right_shift_down, KEY_RIGHT_SHIFT}, {host.left_ctrl_down, KEY_LEFT_CTRL},
        {host.right_ctrl_down, KEY_RIGHT_CTRL},   {host.left_alt_down, KEY_LEFT_ALT},
        {host.right_alt_down, KEY_RIGHT_ALT},
    };
    for (const auto& key : held_keys) {
        if (key.down) key_down(key.code);
    }
    follow_lock(caps_lock_held, KEY_CAPS_LOCK, host.caps_lock_on);
    follow_lock(num_lock_held, KEY_NUM_LOCK, host.num_lock_on);
    // FIXME: the keyboard status bytes are rewritten here once the intake keeps them.
}

void keyboard_buffer_init() {
    low_memory_store(KEYBOARD_BUFFER_HEAD, KEYBOARD_BUFFER_START);
    low_memory_store(KEYBOARD_BUFFER_HEAD + 1, 0);
    low_memory_store(KEYBOARD_BUFFER_TAIL, KEYBOARD_BUFFER_START);
    low_memory_store(KEYBOARD_BUFFER_TAIL + 1, 0);
}

void keyboard_poll_lock_keys() {
    // The user may toggle a lock while another window has the keyboard; the host's
    // toggles are the truth, and the program sees each change as the key going down or up.
    const HostKeyboardState host = platform_lock_toggles();
    scroll_lock_on.store(host.scroll_lock_on, std::memory_order_release);
    follow_lock(caps_lock_held, KEY_CAPS_LOCK, host.caps_lock_on);
    follow_lock(num_lock_held, KEY_NUM_LOCK, host.num_lock_on);
    // FIXME: the keyboard status bytes are rewritten here once the intake keeps them.
}

bool lock_held(int32_t code) {
    switch (code) {
        case KEY_CAPS_LOCK:
            return caps_lock_held.load(std::memory_order_acquire);
        case KEY_NUM_LOCK:
            return num_lock_held.load(std::memory_order_acquire);
        case STATE_SCROLL_LOCK_ON:
            return scroll_lock_on.load(std::memory_order_acquire);
        default:
            return false;
    }
}

// FIXME: the key intake (key codes, held keys, the key-hit queue and the BIOS buffer entry)
// arrives with the keyboard; until then the window's key events end here.
void normalize_char_key(int32_t /*character*/, KeyDirection /*direction*/) {}
void normalize_special_key(int32_t /*key*/, KeyDirection /*direction*/) {}
void key_down(int32_t /*code*/) {}
void key_up(int32_t /*code*/) {}

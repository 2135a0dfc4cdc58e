// The keyboard's start-up steps, its lock-key poll and the entry points of the key intake.
#pragma once

#include <cstdint>

// Whether a window key event is a press or a release.
enum class KeyDirection { released, pressed };

// The window's character-key callbacks: character is the byte the key produces.
void normalize_char_key(int32_t character, KeyDirection direction);

// The window's special-key callbacks: key is the window library's special-key number.
void normalize_special_key(int32_t key, KeyDirection direction);

// The press pipeline of the key intake for a key code.
void key_down(int32_t code);

// The release pipeline of the key intake for a key code.
void key_up(int32_t code);

// The scan-code queue a program reads as the keyboard port.
inline constexpr int32_t SCAN_CODE_QUEUE_SIZE = 256;
extern uint8_t scan_code_queue[SCAN_CODE_QUEUE_SIZE];

// Prepares the scan-code queue (start-up).
void scan_code_queue_init();

// Takes the lock toggles and the held modifier keys from the host (start-up).
void keyboard_seed_from_host();

// Empties the BIOS keyboard buffer: head and tail both at 1Eh (start-up).
void keyboard_buffer_init();

// Brings the lock keys in line with the host's toggles (housekeeping thread).
void keyboard_poll_lock_keys();

// Key codes of the modifier and lock keys.
inline constexpr int32_t KEY_NUM_LOCK = 100300;
inline constexpr int32_t KEY_CAPS_LOCK = 100301;
inline constexpr int32_t KEY_SCROLL_LOCK = 100302;
inline constexpr int32_t KEY_RIGHT_SHIFT = 100303;
inline constexpr int32_t KEY_LEFT_SHIFT = 100304;
inline constexpr int32_t KEY_RIGHT_CTRL = 100305;
inline constexpr int32_t KEY_LEFT_CTRL = 100306;
inline constexpr int32_t KEY_RIGHT_ALT = 100307;
inline constexpr int32_t KEY_LEFT_ALT = 100308;
// The held state entry that says Scroll Lock is on; it never comes from a key event.
inline constexpr int32_t STATE_SCROLL_LOCK_ON = 200011;

// Whether the intake holds a lock as on: KEY_CAPS_LOCK, KEY_NUM_LOCK or
// STATE_SCROLL_LOCK_ON; false for any other code.
bool lock_held(int32_t code);

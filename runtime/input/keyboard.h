// The key intake: one key-code space for every key event, the held-key list, the key-hit
// queue, the scan-code queue, the key traps and soft keys, and the BIOS keyboard status
// bytes; the lock keys taken from the host at start-up and followed by the housekeeping
// poll.
//
// Key events arrive on the window thread (its callbacks and its hook for Pause and Break)
// and on the housekeeping thread (the lock poll); the program thread reads what they leave
// behind: the BIOS keyboard buffer, the status bytes and the key-hit queue.
#pragma once

#include <cstdint>

// Key codes (KeyCode): 1 to 255 characters, scan code * 256 extended keys, and these.
inline constexpr int32_t KEY_PAUSE = 100019;
inline constexpr int32_t KEY_NUM_LOCK = 100300;
inline constexpr int32_t KEY_CAPS_LOCK = 100301;
inline constexpr int32_t KEY_SCROLL_LOCK = 100302;
inline constexpr int32_t KEY_RIGHT_SHIFT = 100303;
inline constexpr int32_t KEY_LEFT_SHIFT = 100304;
inline constexpr int32_t KEY_RIGHT_CTRL = 100305;
inline constexpr int32_t KEY_LEFT_CTRL = 100306;
inline constexpr int32_t KEY_RIGHT_ALT = 100307;
inline constexpr int32_t KEY_LEFT_ALT = 100308;
inline constexpr int32_t KEY_SYSTEM_REQUEST = 100317;
inline constexpr int32_t KEY_BREAK = 100318;
inline constexpr int32_t KEY_F1 = 0x3B00;
inline constexpr int32_t KEY_INSERT = 0x5200;
inline constexpr int32_t KEY_DELETE = 0x5300;
// Held-list entries that are states, not keys: Scroll Lock on, insert mode on.
inline constexpr int32_t STATE_SCROLL_LOCK_ON = 200011;
inline constexpr int32_t STATE_INSERT_ON = 200012;
// Stands for a key whose code is 0, so that 0 can mean "empty" in the intake's lists.
inline constexpr int32_t KEY_ZERO = 200013;

// Whether a window key event is a press or a release.
enum class KeyDirection { released, pressed };

// The window system's modifier state at the time of a character key event.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The window's character-key callbacks: character is the byte the key produces. Ctrl turns
// 10 into Enter and 1 to 26 back into letters; 127 is the Delete key. Then key_down/key_up.
void normalize_char_key(int32_t character, KeyDirection direction, KeyModifiers modifiers);

// The window's special-key callbacks: maps the window library's F-keys, cursor keys and
// modifiers to key codes and passes them on; any other key is dropped.
void normalize_special_key(int32_t key, KeyDirection direction);

// The press pipeline: stop, suspend and resume keys, Alt+Enter, key traps, soft keys, the
// key-hit queue, the BIOS buffer entry and the scan-code queue; always sets sleep_wake.
void key_down(int32_t code);

// The release pipeline: swallows the release of a trapped key, else queues the release.
void key_up(int32_t code);

// 1 when code (or its keypad twin) is held, else 0. Any thread.
int32_t key_is_down(int32_t code);

// Rewrites the three BIOS keyboard status bytes (417h, 418h, 496h) from the held keys.
void update_keyboard_status();

// The oldest key-hit queue entry's code (positive a press, negative a release), removed
// from the queue; 0 when the queue is empty. Program thread.
int32_t read_key_hit();

// The key-hit queue's capacity; one more entry drops the oldest.
inline constexpr int32_t KEY_HIT_QUEUE_SIZE = 8192;

// The scan-code queue a program reads as the keyboard port: make and break codes.
inline constexpr int32_t SCAN_CODE_QUEUE_SIZE = 256;

// The keyboard port's read: the oldest queued scan code, removed; with the queue empty the
// byte read last (129 before any key).
uint8_t read_scan_code();

// Empties the held-key list, the consumed-key list, the key-hit queue and the scan-code
// queue, whose first byte becomes 129 (start-up, before any key event).
void keyboard_intake_init();

// Takes the lock toggles and the held modifier keys from the host (start-up).
void keyboard_seed_from_host();

// Releases every Shift, Ctrl and Alt key the intake holds that the window system, at a key
// press, reports up: its release went to another window (window thread).
void keyboard_release_lost_modifiers(KeyModifiers down);

// Brings the lock keys in line with the host's toggles (housekeeping thread).
void keyboard_poll_lock_keys();

// The key intake: one key-code space for every key event, the held-key list, the key-hit
// queue, the scan-code queue, the key traps and soft keys, and the BIOS keyboard status
// bytes; the lock keys taken from the host at start-up and followed by the housekeeping
// poll.
//
// One thread, the intake thread, writes everything the intake keeps: the thread that runs
// start-up and then the window loop (the window's callbacks, its hook for Pause and Break,
// and its redisplay timer). It alone changes the held-key list, the consumed-key list, the
// key-hit and scan-code queues' entries and write positions, the BIOS keyboard buffer's
// entries and tail, and the BIOS status bytes. Other threads only read, with atomic loads:
// any thread may ask key_is_down; the program thread takes from the keyboard buffer, the
// key-hit queue and the scan-code queue, each of which has a read position of its own.
// The housekeeping thread reads the host's lock toggles and posts them in a word of its
// own; the intake thread follows them at its next redisplay tick. No lock is taken.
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
enum class KeyDirection { RELEASED, PRESSED };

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
// Intake thread.
void key_down(int32_t code);

// The release pipeline: swallows the release of a trapped key, else queues the release.
// Intake thread.
void key_up(int32_t code);

// 1 when code (or its keypad twin) is held, else 0. Any thread.
int32_t key_is_down(int32_t code);

// True for a code that some key event of this system brings: characters 1 to 255, a key
// of code 0 (KEY_ZERO), the translated extended keys, Pause, Break, and the modifier and
// lock keys. There are HELD_KEYS_WITH_SOURCE of them, and the held-key list always has
// room for all of them at once.
bool key_code_has_source(int32_t code);
inline constexpr int32_t HELD_KEYS_WITH_SOURCE = 255 + 1 + 22 + 11;
// How many codes that no key brings (pressed by a caller of key_down) may be held at once;
// a further one goes through the pipeline but is not recorded as held.
inline constexpr int32_t HELD_KEYS_WITHOUT_SOURCE = 64;

// Rewrites the three BIOS keyboard status bytes (417h, 418h, 496h) from the held keys.
// Intake thread.
void update_keyboard_status();

// The oldest key-hit queue entry's code (positive a press, negative a release), removed
// from the queue; 0 when the queue is empty. Program thread.
int32_t read_key_hit();

// The key-hit queue's capacity; one more entry drops the oldest. Program thread reads.
inline constexpr int32_t KEY_HIT_QUEUE_COUNT = 8192;

// The scan-code queue a program reads as the keyboard port: make and break codes.
inline constexpr int32_t SCAN_CODE_QUEUE_BYTES = 256;

// The keyboard port's read: the oldest queued scan code, removed; with the queue empty the
// byte read last (129 before any key). Program thread (one reader).
uint8_t read_scan_code();

// Empties the held-key list, the consumed-key list, the key-hit queue and the scan-code
// queue, whose next read gives 129 (start-up, before any key event and any other thread).
void keyboard_intake_init();

// Takes the lock toggles and the held modifier keys from the host (start-up, on the
// intake thread).
void keyboard_seed_from_host();

// Releases every Shift, Ctrl and Alt key the intake holds that the window system, at a key
// press, reports up: its release went to another window. Intake thread.
void keyboard_release_lost_modifiers(KeyModifiers down);

// Reads the host's lock toggles and, when they differ from what the intake holds or from
// the last posting, posts them for the intake. Housekeeping thread; changes nothing else.
void keyboard_poll_lock_keys();

// Brings the lock keys in line with the newest posting of the poll, once per posting:
// Scroll Lock's state entry, a press or release of Caps Lock and Num Lock, and the status
// bytes. Intake thread, at each redisplay tick.
void keyboard_follow_lock_keys();

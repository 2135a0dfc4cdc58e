// libFuzzer entry: key event sequences through the key intake, with the program's reads
// interleaved.
//
// Input layout: operations until the input ends (1,024 at most), each an operation byte
// and its arguments. The window's entry points (character keys with modifiers, special
// keys, the hook's Pause, Break and Scroll Lock), raw presses and releases of any 32-bit
// code and presses auto-repeated up to 256 times, the lock poll (its posting followed by
// the intake at once or only after a later poll) and the start-up seeding against a host
// whose state the input sets, the release of modifiers let go in another window, key
// traps and soft keys set up as the program would, the program poking the ring's bytes,
// and the program's reads: single keys, a few keys, the key-hit queue, the held test, the
// status rewrite, the keyboard port and the event dispatch.
//
// Checked after every operation: the ring's head and tail bytes are even offsets from 1Eh
// to 3Ch with high bytes 0 (an index the program spoiled stays spoiled only until its own
// side repairs it); the buffer holds 0 to 15 entries, which the intake only appends to and
// the reads only take from the front; a read gives 0, 1 or 2 bytes in the classic forms,
// exactly the entry at the head; the status bytes carry only defined bits, and after a
// rewrite exactly the held keys; the lifecycle flags only their defined bits; a press
// wakes a sleep, ends a pause and goes no further, or stops or suspends as its key asks;
// every key-hit code is one that was typed; nothing in the BIOS data area but the
// keyboard's bytes changes, and after each input nothing in the whole of emulated memory.
//
// The stop keys and the close hook only set flags here, which are put back after each
// operation, so nothing ends the process; a pause is left for the next press to end, since
// no checkpoint runs to wait on it. The waits that sleep are never called, and reads of
// several keys never ask for more than the ring holds, since they would wait.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/events.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/display/window.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/platform/keyboard_state.h"
#include "runtime/platform/thread.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail("key_events check failed", problem);
}

// BIOS data area bytes the keyboard owns: the status bytes, the head and tail words and
// the ring itself.
constexpr uint32_t KEYBOARD_FLAGS_1 = 0x417;
constexpr uint32_t KEYBOARD_FLAGS_2 = 0x418;
constexpr uint32_t KEYBOARD_FLAGS_3 = 0x496;
constexpr uint32_t RING_START = 0x41E;
constexpr uint32_t RING_END = 0x43E;  // one past the last entry byte
constexpr uint32_t RING_ENTRIES = 16;
constexpr uint32_t BIOS_DATA_AREA_END = DATA_SEGMENT_LINEAR;
// The bits each status byte defines; the rest stay 0.
constexpr uint8_t FLAGS_2_DEFINED = 0x9F;
constexpr uint8_t FLAGS_3_DEFINED = 0x1C;
constexpr uint8_t ENHANCED_KEYBOARD = 0x10;

constexpr int OPERATIONS_PER_INPUT = 1024;
// The operation byte: the low six bits choose the operation, the top two a variant (a
// 32-bit argument instead of a byte, the close hook, the program handling closes).
constexpr uint8_t OPERATION_BITS = 0x3F;
constexpr uint8_t OPERATIONS = 21;
constexpr uint8_t SECOND_VARIANT = 0x40;
constexpr uint8_t WIDE_ARGUMENT = 0x80;
constexpr int32_t KEY_HIT_ENTRIES_HELD = KEY_HIT_QUEUE_COUNT - 1;

// clang-format off
// Codes worth pressing often: every key the window can deliver, the codes with no source
// but a meaning (keypad twins, System Request, the state entries), and the extremes.
constexpr int32_t NOTABLE_CODES[] = {
    0, 8, 9, 10, 13, 27, '2', '-', 'a', 'A', 'z', '0', '5', '*', 127, 128, 200, 255,
    KEY_F1, 0x4400, 0x8500, 0x8600, 0x4700, 0x4800, 0x4900, 0x4A00, 0x4B00, 0x4C00, 0x4D00,
    0x4E00, 0x4F00, 0x5000, 0x5100, KEY_INSERT, KEY_DELETE, 0x0100, 0xFF00, 0xFFFF, 0x10000,
    KEY_PAUSE, KEY_NUM_LOCK, KEY_CAPS_LOCK, KEY_SCROLL_LOCK, KEY_RIGHT_SHIFT, KEY_LEFT_SHIFT,
    KEY_RIGHT_CTRL, KEY_LEFT_CTRL, KEY_RIGHT_ALT, KEY_LEFT_ALT, KEY_SYSTEM_REQUEST, KEY_BREAK,
    100256, 100265, 100266, 100267, 100268, 100271, 200000, 200005, 200010,
    STATE_SCROLL_LOCK_ON, STATE_INSERT_ON, KEY_ZERO, -1, -13, INT32_MIN, INT32_MAX,
};

// What the window's special-key callbacks and hook can turn into; the key-hit queue may
// hold any of them.
constexpr int32_t WINDOW_CODES[] = {
    0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500,
    0x8600, 0x4B00, 0x4800, 0x4D00, 0x5000, 0x4900, 0x5100, 0x4700, 0x4F00, 0x5200, 0x5300,
    KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT, KEY_LEFT_CTRL, KEY_RIGHT_CTRL, KEY_LEFT_ALT,
    KEY_RIGHT_ALT, KEY_PAUSE, KEY_BREAK, KEY_SCROLL_LOCK, KEY_CAPS_LOCK, KEY_NUM_LOCK,
    KEY_ZERO,
};

// The status bits and the held keys that set them, written out apart from the intake's
// own table so that the two are compared.
struct StatusBit { uint32_t address; uint8_t bit; int32_t code; int32_t or_code; };
constexpr StatusBit STATUS_BITS[] = {
    // byte             bit   held                   or held
    {KEYBOARD_FLAGS_1,  0x01, KEY_RIGHT_SHIFT,       KEY_RIGHT_SHIFT},
    {KEYBOARD_FLAGS_1,  0x02, KEY_LEFT_SHIFT,        KEY_LEFT_SHIFT},
    {KEYBOARD_FLAGS_1,  0x04, KEY_LEFT_CTRL,         KEY_RIGHT_CTRL},
    {KEYBOARD_FLAGS_1,  0x08, KEY_LEFT_ALT,          KEY_RIGHT_ALT},
    {KEYBOARD_FLAGS_1,  0x10, STATE_SCROLL_LOCK_ON,  STATE_SCROLL_LOCK_ON},
    {KEYBOARD_FLAGS_1,  0x20, KEY_NUM_LOCK,          KEY_NUM_LOCK},
    {KEYBOARD_FLAGS_1,  0x40, KEY_CAPS_LOCK,         KEY_CAPS_LOCK},
    {KEYBOARD_FLAGS_1,  0x80, STATE_INSERT_ON,       STATE_INSERT_ON},
    {KEYBOARD_FLAGS_2,  0x01, KEY_LEFT_CTRL,         KEY_LEFT_CTRL},
    {KEYBOARD_FLAGS_2,  0x02, KEY_LEFT_ALT,          KEY_LEFT_ALT},
    {KEYBOARD_FLAGS_2,  0x04, KEY_SYSTEM_REQUEST,    KEY_SYSTEM_REQUEST},
    {KEYBOARD_FLAGS_2,  0x08, KEY_PAUSE,             KEY_PAUSE},
    {KEYBOARD_FLAGS_2,  0x10, KEY_SCROLL_LOCK,       KEY_SCROLL_LOCK},
    {KEYBOARD_FLAGS_2,  0x80, KEY_INSERT,            KEY_INSERT},
    {KEYBOARD_FLAGS_3,  0x04, KEY_RIGHT_CTRL,        KEY_RIGHT_CTRL},
    {KEYBOARD_FLAGS_3,  0x08, KEY_RIGHT_ALT,         KEY_RIGHT_ALT},
    {KEYBOARD_FLAGS_3,  0x10, 0,                     0},  // always set
};
// clang-format on

using Entry = std::pair<uint8_t, uint8_t>;  // (character, scan code)

bool offset_sound(uint8_t offset) {
    return offset >= KEYBOARD_BUFFER_FIRST && offset <= KEYBOARD_BUFFER_LAST && offset % 2 == 0;
}

uint8_t head_byte() {
    return low_memory_load(KEYBOARD_BUFFER_HEAD);
}

uint8_t tail_byte() {
    return low_memory_load(KEYBOARD_BUFFER_TAIL);
}

// The ring's entries from head to tail, as a BIOS reader would walk them.
std::vector<Entry> ring_entries() {
    std::vector<Entry> entries;
    uint8_t at = head_byte();
    while (at != tail_byte() && entries.size() < RING_ENTRIES) {
        entries.emplace_back(low_memory_load(0x400 + at), low_memory_load(0x401 + at));
        at = at == KEYBOARD_BUFFER_LAST ? KEYBOARD_BUFFER_FIRST : static_cast<uint8_t>(at + 2);
    }
    return entries;
}

bool ctrl_is_down() {
    return key_is_down(KEY_LEFT_CTRL) != 0 || key_is_down(KEY_RIGHT_CTRL) != 0;
}

std::string entry_text(const Entry& entry) {
    return "(" + std::to_string(entry.first) + ", " + std::to_string(entry.second) + ")";
}

// What one operation did, for the checks after it.
enum class OperationKind { PRESS, RELEASE, READ, POKE, OTHER };

struct Operation {
    const char* name = "";
    OperationKind kind = OperationKind::OTHER;
    bool pressed = false;     // key_down ran
    bool code_known = false;  // and it ran with code
    bool repeated = false;    // more than once
    int32_t code = 0;
    int32_t keys_taken = 0;  // entries a read took from the ring
    std::string bytes_read;  // what a read returned
    bool single_read = false;
    bool repairs_head = false;  // a read that looked at the ring
};

// The state an operation starts from.
struct Before {
    uint8_t head = 0;
    uint8_t tail = 0;
    int32_t count = 0;
    std::vector<Entry> entries;
    uint8_t ring[RING_END - KEYBOARD_BUFFER_HEAD] = {};
    uint8_t suspended = 0;
    bool ctrl = false;
    bool error = false;
};

// Everything one input keeps between its operations.
struct Run {
    std::unordered_set<int64_t> typed;                   // magnitudes the key-hit queue may hold
    std::unordered_set<int32_t> pressed_without_source;  // codes no key brings, pressed
    bool soft_keys = false;
    StrDesc* soft_texts[KEY_EVENT_SLOTS] = {};
    HostKeyboardState host;
    ErrorCode kept_error = 0;  // the error the input left pending on purpose
};

// Emulated memory as each input found it.
std::vector<uint8_t> memory_at_start;

void note_typed(Run& run, int64_t code) {
    run.typed.insert(code < 0 ? -code : code);
}

// The byte a character key callback may turn into, whatever its modifiers.
void note_character(Run& run, int32_t character) {
    note_typed(run, character);
    note_typed(run, int64_t{character} + 'A' - 1);
    note_typed(run, int64_t{character} + 'a' - 1);
    note_typed(run, 13);
    note_typed(run, KEY_DELETE);
}

int32_t code_from(InputBytes& in, uint8_t operation) {
    if (operation & WIDE_ARGUMENT) return in.number<int32_t>();
    return NOTABLE_CODES[in.byte() % std::size(NOTABLE_CODES)];
}

KeyDirection direction_of(uint8_t bits) {
    return bits & 1 ? KeyDirection::PRESSED : KeyDirection::RELEASED;
}

void set_host(Run& run, uint16_t bits) {
    bool* const fields[] = {
        &run.host.scroll_lock_on,   &run.host.caps_lock_on,    &run.host.num_lock_on,
        &run.host.scroll_lock_down, &run.host.left_shift_down, &run.host.right_shift_down,
        &run.host.left_ctrl_down,   &run.host.right_ctrl_down, &run.host.left_alt_down,
        &run.host.right_alt_down,
    };
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = (bits >> i) & 1;
    keyboard_state_seam_set(&run.host);
}

// The program's single-key read; the zero-length sleep inside it returns at once because
// the wake word is notified first.
void read_one(Operation& op) {
    platform_wake_sleepers();
    StrDesc* key = read_key();
    op.bytes_read.assign(reinterpret_cast<const char*>(key->text),
                         static_cast<size_t>(key->length));
    string_free(key);
    op.kind = OperationKind::READ;
    op.single_read = true;
    op.keys_taken = op.bytes_read.empty() ? 0 : 1;
}

// A read of several keys waits until it has them all, so it never asks for more than the
// ring holds. Each key after the first waits out one zero-length sleep, so counts stay
// small.
void read_several(InputBytes& in, Operation& op, Run& run) {
    const uint8_t choice = in.byte();
    op.kind = OperationKind::READ;
    if (choice >= 0xF0) {
        StrDesc* keys = read_keys(-1 - (choice & 0x0F));
        if (keys->length != 0) report("read_keys of a negative count returned bytes");
        string_free(keys);
        if (run.kept_error == 0) {
            if (pending_error != 52)
                report("read_keys of a negative count left error " + std::to_string(pending_error));
            pending_error = 0;
        }
        return;
    }
    const int32_t count = std::min<int32_t>(choice % 3, keyboard_buffer_count());
    platform_wake_sleepers();
    StrDesc* keys = read_keys(count);
    op.bytes_read.assign(reinterpret_cast<const char*>(keys->text),
                         static_cast<size_t>(keys->length));
    string_free(keys);
    op.keys_taken = static_cast<int32_t>(op.bytes_read.size());
    op.repairs_head = count > 0;
    if (run.kept_error == 0 && op.keys_taken != count)
        report("read_keys of " + std::to_string(count) + " returned " +
               std::to_string(op.keys_taken) + " bytes");
}

void set_up_trap(InputBytes& in, uint8_t operation) {
    const int32_t slot = in.byte() % KEY_EVENT_SLOTS;
    KeyEventSlot& record = key_event_slots[slot];
    switch (in.byte() % 6) {
        case 0:
            key_slot_set_handler(slot, in.byte(), 0);
            break;
        case 1:
            key_slot_switch(slot, static_cast<SlotSwitch>(in.byte() % 3));
            break;
        case 2:
            record.key_code = code_from(in, operation);
            break;
        case 3:
            record.alternate_code = code_from(in, operation);
            break;
        case 4:
            record.user_scan_code = in.byte();
            break;
        case 5:
            record.user_shift_flags = in.byte();
            break;
    }
}

void set_soft_key(InputBytes& in, Run& run) {
    const int32_t slot = in.byte() % KEY_EVENT_SLOTS;
    const uint32_t length = in.byte() % 16;
    // The program's own string, as a soft-key statement would keep it.
    StrDesc* fresh = string_new(length, NOT_TEMPORARY);
    for (uint32_t i = 0; i < length; ++i) {
        fresh->text[i] = in.byte();
        note_typed(run, fresh->text[i]);
    }
    StrDesc* old = run.soft_texts[slot];
    key_event_slots[slot].soft_key_text = fresh;
    run.soft_texts[slot] = fresh;
    if (old != nullptr) string_free(old);
    run.soft_keys = true;
}

// The program writes the ring's bytes as classic programs did: a spoiled index, the tail
// copied into the head to throw the typed-ahead keys away, or an entry's byte.
void poke_ring(InputBytes& in, Operation& op) {
    op.kind = OperationKind::POKE;
    const uint8_t what = in.byte();
    const uint8_t value = in.byte();
    switch (what % 4) {
        case 0:
            low_memory_store(KEYBOARD_BUFFER_HEAD, value);
            break;
        case 1:
            low_memory_store(KEYBOARD_BUFFER_TAIL, value);
            break;
        case 2:
            low_memory_store(KEYBOARD_BUFFER_HEAD, tail_byte());
            break;
        case 3:
            low_memory_store(RING_START + (what >> 2) % (RING_END - RING_START), value);
            break;
    }
}

void press_code(Operation& op, Run& run, int32_t code) {
    note_typed(run, code);
    if (code != 0 && !key_code_has_source(code)) run.pressed_without_source.insert(code);
    key_down(code);
    op.kind = OperationKind::PRESS;
    op.pressed = true;
    op.code_known = true;
    op.code = code;
}

void release_code(Operation& op, Run& run, int32_t code) {
    note_typed(run, code);
    key_up(code);
    op.kind = OperationKind::RELEASE;
    op.code = code;
    op.code_known = true;
}

void check_status_is_held_keys() {
    uint8_t wanted[3] = {0, 0, 0};
    for (const StatusBit& status : STATUS_BITS) {
        const bool set =
            status.code == 0 || key_is_down(status.code) != 0 || key_is_down(status.or_code) != 0;
        const int byte = status.address == KEYBOARD_FLAGS_1   ? 0
                         : status.address == KEYBOARD_FLAGS_2 ? 1
                                                              : 2;
        if (set) wanted[byte] |= status.bit;
    }
    const uint32_t addresses[] = {KEYBOARD_FLAGS_1, KEYBOARD_FLAGS_2, KEYBOARD_FLAGS_3};
    for (int i = 0; i < 3; ++i) {
        if (low_memory_load(addresses[i]) != wanted[i]) {
            report("status byte " + std::to_string(addresses[i]) + " is " +
                   std::to_string(low_memory_load(addresses[i])) + " after the rewrite, the " +
                   "held keys make it " + std::to_string(wanted[i]));
        }
    }
}

Operation run_operation(InputBytes& in, Run& run) {
    Operation op;
    const uint8_t operation = in.byte();
    switch ((operation & OPERATION_BITS) % OPERATIONS) {
        case 0: {
            op.name = "character key";
            const int32_t character =
                operation & WIDE_ARGUMENT ? in.number<int32_t>() : static_cast<int32_t>(in.byte());
            const uint8_t bits = in.byte();
            note_character(run, character);
            // Ctrl turns only characters with a source into others.
            if (character != 0 && !key_code_has_source(character))
                run.pressed_without_source.insert(character);
            normalize_char_key(character, direction_of(bits),
                               {(bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
            op.kind = bits & 1 ? OperationKind::PRESS : OperationKind::RELEASE;
            op.pressed = bits & 1;
            break;
        }
        case 1: {
            op.name = "special key";
            const int32_t key =
                operation & WIDE_ARGUMENT ? in.number<int32_t>() : static_cast<int32_t>(in.byte());
            const uint8_t bits = in.byte();
            normalize_special_key(key, direction_of(bits));
            const bool known =
                (key >= 1 && key <= 12) || (key >= 100 && key <= 108) || (key >= 112 && key <= 117);
            op.kind = bits & 1 ? OperationKind::PRESS : OperationKind::RELEASE;
            op.pressed = known && (bits & 1);
            break;
        }
        case 2: {
            op.name = "window hook";
            constexpr int32_t HOOKED[] = {KEY_PAUSE, KEY_BREAK, KEY_SCROLL_LOCK};
            const uint8_t which = in.byte();
            const int32_t code =
                which < 0xF0 ? HOOKED[which % std::size(HOOKED)] : in.number<int32_t>();
            const int32_t b = static_cast<int8_t>(in.byte());
            if (operation & WIDE_ARGUMENT) {
                if (window_event_hook(WINDOW_HOOK_CLOSE, 0, 0) != 0)
                    report("the close hook was refused");
                break;
            }
            const bool hooked = code == KEY_PAUSE || code == KEY_BREAK || code == KEY_SCROLL_LOCK;
            note_typed(run, code);
            const int32_t answer = window_event_hook(WINDOW_HOOK_KEY, code, b);
            if (answer != (hooked ? 0 : -1))
                report("the key hook answered " + std::to_string(answer) + " for code " +
                       std::to_string(code));
            op.kind = b > 0 ? OperationKind::PRESS : OperationKind::RELEASE;
            op.pressed = hooked && b > 0;
            op.code_known = op.pressed;
            op.code = code;
            break;
        }
        case 3:
            op.name = "key_down";
            press_code(op, run, code_from(in, operation));
            break;
        case 4:
            op.name = "key_up";
            release_code(op, run, code_from(in, operation));
            break;
        case 5: {
            op.name = "typed key";
            const int32_t code = code_from(in, operation);
            press_code(op, run, code);
            key_up(code);
            op.code_known = false;
            break;
        }
        case 6:
            // The housekeeping thread's poll posts the host's toggles; the intake follows
            // them at its next redisplay tick, which the second variant leaves for a later
            // poll, so that a posting may go stale before it is followed.
            op.name = "lock poll";
            set_host(run, in.byte());
            note_typed(run, KEY_CAPS_LOCK);
            note_typed(run, KEY_NUM_LOCK);
            if ((operation & SECOND_VARIANT) != 0) {
                // The poll alone only posts: the program sees no change.
                op.name = "lock poll, not yet followed";
                const uint8_t flags_before = low_memory_load(KEYBOARD_FLAGS_1);
                const int32_t caps_before = key_is_down(KEY_CAPS_LOCK);
                keyboard_poll_lock_keys();
                if (low_memory_load(KEYBOARD_FLAGS_1) != flags_before ||
                    key_is_down(KEY_CAPS_LOCK) != caps_before) {
                    report("the lock poll changed the keyboard state before the intake followed");
                }
                break;
            }
            keyboard_poll_lock_keys();
            keyboard_follow_lock_keys();
            op.kind = OperationKind::PRESS;
            break;
        case 7:
            op.name = "seed from host";
            set_host(run, in.number<uint16_t>());
            keyboard_seed_from_host();
            op.kind = OperationKind::PRESS;
            break;
        case 8: {
            op.name = "release lost modifiers";
            const uint8_t bits = in.byte();
            keyboard_release_lost_modifiers({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
            op.kind = OperationKind::RELEASE;
            break;
        }
        case 9:
            op.name = "read_key";
            read_one(op);
            op.repairs_head = true;
            break;
        case 10:
            op.name = "read_keys";
            read_several(in, op, run);
            break;
        case 11: {
            op.name = "read_key_hit";
            const int reads = 1 + in.byte() % 8;
            for (int i = 0; i < reads; ++i) {
                const int64_t hit = read_key_hit();
                // The release of the most negative code reads back as that code itself.
                if (hit != 0 && run.typed.count(hit < 0 ? -hit : hit) == 0) {
                    report("read_key_hit gave " + std::to_string(hit) + ", which was never typed");
                }
            }
            break;
        }
        case 12: {
            op.name = "key_is_down";
            const int32_t code = code_from(in, operation);
            const int32_t down = key_is_down(code);
            if (down != 0 && down != 1)
                report("key_is_down(" + std::to_string(code) + ") is " + std::to_string(down));
            break;
        }
        case 13:
            op.name = "update_keyboard_status";
            update_keyboard_status();
            check_status_is_held_keys();
            break;
        case 14: {
            op.name = "read_scan_code";
            const int reads = 1 + in.byte() % 4;
            for (int i = 0; i < reads; ++i)
                read_scan_code();
            break;
        }
        case 15:
            op.name = "key trap";
            set_up_trap(in, operation);
            if (run.kept_error == 0) pending_error = 0;
            break;
        case 16:
            op.name = "soft key";
            set_soft_key(in, run);
            break;
        case 17:
            op.name = "dispatch_events";
            dispatch_events();
            break;
        case 18:
            op.name = "poke";
            poke_ring(in, op);
            break;
        case 19:
            // The program's state around the keys: a pending error, which makes every read
            // return empty without touching the ring, and whether the program handles
            // closes, which turns a stop key into a close request.
            op.name = "program state";
            run.kept_error = in.byte() & 1 ? ERROR_ILLEGAL_FUNCTION_CALL : 0;
            pending_error = run.kept_error;
            program_handles_close = (operation & SECOND_VARIANT) != 0 ? 1 : 0;
            break;
        case 20: {
            // A held key repeats its press without a release, up to 256 times; a trapped
            // or soft key fills the intake's lists and queues this way.
            op.name = "auto-repeat";
            const int32_t code = code_from(in, operation);
            const int repeats = 1 + in.byte();
            for (int i = 0; i < repeats; ++i)
                press_code(op, run, code);
            op.repeated = repeats > 1;
            break;
        }
    }
    return op;
}

Before look_before() {
    Before before;
    before.head = head_byte();
    before.tail = tail_byte();
    before.count = keyboard_buffer_count();
    if (offset_sound(before.head) && offset_sound(before.tail)) before.entries = ring_entries();
    for (uint32_t i = 0; i < std::size(before.ring); ++i)
        before.ring[i] = low_memory_load(KEYBOARD_BUFFER_HEAD + i);
    before.suspended = suspended.load();
    before.ctrl = ctrl_is_down();
    before.error = error_pending();
    return before;
}

bool ring_unchanged(const Before& before) {
    for (uint32_t i = 0; i < std::size(before.ring); ++i) {
        if (low_memory_load(KEYBOARD_BUFFER_HEAD + i) != before.ring[i]) return false;
    }
    return true;
}

void check_indexes(const Operation& op, const Before& before) {
    const std::string at = std::string(" after ") + op.name;
    if (low_memory_load(KEYBOARD_BUFFER_HEAD + 1) != 0 ||
        low_memory_load(KEYBOARD_BUFFER_TAIL + 1) != 0) {
        report("a high byte of the head or tail is not 0" + at);
    }
    const uint8_t head = head_byte();
    const uint8_t tail = tail_byte();
    if (op.kind != OperationKind::POKE) {
        if (offset_sound(before.head) && !offset_sound(head))
            report("head " + std::to_string(head) + " left the ring" + at);
        if (offset_sound(before.tail) && !offset_sound(tail))
            report("tail " + std::to_string(tail) + " left the ring" + at);
    }
    if (op.repairs_head && !before.error && !offset_sound(head))
        report("the read left the spoiled head at " + std::to_string(head));
    const int32_t count = keyboard_buffer_count();
    if (count < 0 || count > 15) report("keyboard_buffer_count() is " + std::to_string(count) + at);
    const int32_t walked =
        offset_sound(head) && offset_sound(tail) ? static_cast<int32_t>(ring_entries().size()) : 0;
    if (count != walked)
        report("keyboard_buffer_count() is " + std::to_string(count) + " for a ring of " +
               std::to_string(walked) + " entries" + at);
}

// A read gives the entry at the head in its classic form: nothing, the character alone
// (a single zero for an entry of two zeros), or a zero byte and the scan code.
void check_read(const Operation& op, const Before& before) {
    const std::string& got = op.bytes_read;
    if (before.error && !got.empty())
        report(std::string(op.name) + " read while an error was pending");
    if (op.single_read) {
        if (got.size() > 2) report("read_key returned " + std::to_string(got.size()) + " bytes");
        if (!before.error && got.empty() != (before.count == 0))
            report("read_key returned " + std::to_string(got.size()) + " bytes from a ring of " +
                   std::to_string(before.count));
        if (got.size() == 2 && (got[0] != 0 || got[1] == 0))
            report("read_key returned two bytes that are not a zero and a scan code");
    }
    if (before.entries.empty() || got.empty()) return;
    if (op.single_read) {
        const Entry& entry = before.entries.front();
        const std::string wanted = entry.first == 0 && entry.second != 0
                                       ? std::string{'\0', static_cast<char>(entry.second)}
                                       : std::string(1, static_cast<char>(entry.first));
        if (got != wanted)
            report("read_key returned other bytes than the entry " + entry_text(entry));
        return;
    }
    // Several keys give the first byte of each, so an extended key gives its zero.
    for (size_t i = 0; i < got.size() && i < before.entries.size(); ++i) {
        if (static_cast<uint8_t>(got[i]) != before.entries[i].first)
            report("read_keys returned other bytes than the entry " +
                   entry_text(before.entries[i]));
    }
}

// The intake only appends to the ring, and a read only takes from its front.
void check_entries(const Operation& op, const Before& before) {
    if (op.kind == OperationKind::POKE || !offset_sound(before.head) ||
        !offset_sound(before.tail) || !offset_sound(head_byte()) || !offset_sound(tail_byte())) {
        return;
    }
    const std::vector<Entry> after = ring_entries();
    const size_t taken = static_cast<size_t>(op.keys_taken);
    if (taken > before.entries.size()) report(std::string(op.name) + " took more keys than held");
    const std::vector<Entry> kept(before.entries.begin() + static_cast<ptrdiff_t>(taken),
                                  before.entries.end());
    if (after.size() < kept.size() || !std::equal(kept.begin(), kept.end(), after.begin()))
        report("the entries held before " + std::string(op.name) + " changed or moved");
    if (op.kind == OperationKind::READ && after.size() != kept.size())
        report(std::string(op.name) + " added entries");
}

// What neither types nor reads leaves the ring alone.
void check_ring_left_alone(const Operation& op, const Before& before) {
    if (op.kind == OperationKind::OTHER && !ring_unchanged(before))
        report(std::string(op.name) + " changed the keyboard buffer");
}

// Every code some key brings is held when pressed; of the codes no key brings, only so
// many are held at once.
bool room_to_hold(const Run& run, int32_t code) {
    if (key_code_has_source(code)) return true;
    int32_t held = 0;
    for (const int32_t pressed : run.pressed_without_source)
        held += key_is_down(pressed);
    return held < HELD_KEYS_WITHOUT_SOURCE;
}

// A press ends a pause and goes no further, and the stop and suspend keys only set their
// flags; a press of any kind wakes a sleep.
void check_press(const Operation& op, const Before& before, const Run& run) {
    if (!op.pressed) return;
    if (sleep_wake.load() != 1) report(std::string(op.name) + " did not wake a sleep");
    if (!op.code_known) return;
    const int32_t code = op.code;
    const std::string press = std::string(op.name) + " of " + std::to_string(code);
    // A soft key's text is typed as presses and releases, which may let go of the key.
    if (code != 0 && !run.soft_keys && key_is_down(code) != 1 && room_to_hold(run, code))
        report(press + " left the key not held");
    // Of repeated presses the first may have ended a pause and the rest typed.
    if (op.repeated) return;
    const bool stop = code == KEY_BREAK || (code == KEY_SCROLL_LOCK && before.ctrl);
    const bool suspend = code == KEY_PAUSE || (code == KEY_NUM_LOCK && before.ctrl);
    const bool resume = !stop && !suspend && (before.suspended & 1) != 0;
    if (stop) {
        const bool asked = program_handles_close != 0 ? (close_request.load() & 2) != 0
                                                      : stop_requested.load() == 1;
        if (!asked) report(press + " did not ask to stop");
    }
    if (suspend && (suspended.load() & 1) == 0) report(press + " did not suspend");
    if (resume && (suspended.load() & 1) != 0) report(press + " did not end the pause");
    if ((stop || suspend || resume) && !ring_unchanged(before))
        report(press + " reached the keyboard buffer");
}

// Codes outside the translated range have no keypad twin, so a released one is not held.
void check_release(const Operation& op) {
    if (op.kind != OperationKind::RELEASE || !op.code_known) return;
    if (op.code >= 0 && op.code <= 0xFFFF) return;
    if (key_is_down(op.code) != 0)
        report(std::string(op.name) + " of " + std::to_string(op.code) + " left it held");
}

void check_flags_and_status(const Operation& op) {
    const std::string at = std::string(" after ") + op.name;
    if (stop_requested.load() > 1)
        report("stop_requested is " + std::to_string(stop_requested.load()) + at);
    if ((close_request.load() & ~3u) != 0)
        report("close_request is " + std::to_string(close_request.load()) + at);
    if ((suspended.load() & ~1u) != 0)
        report("suspended is " + std::to_string(suspended.load()) + at);
    const uint8_t flags_2 = low_memory_load(KEYBOARD_FLAGS_2);
    const uint8_t flags_3 = low_memory_load(KEYBOARD_FLAGS_3);
    if ((flags_2 & ~FLAGS_2_DEFINED) != 0)
        report("status byte 418h is " + std::to_string(flags_2) + at);
    if ((flags_3 & ~FLAGS_3_DEFINED) != 0 || (flags_3 & ENHANCED_KEYBOARD) == 0)
        report("status byte 496h is " + std::to_string(flags_3) + at);
}

// Emulated memory from 0 to end stays as the input found it, but for the keyboard's bytes.
// The BIOS data area is compared after every operation, the rest once an input is done.
void check_memory(const char* after, uint32_t end) {
    // clang-format off
    struct Span { uint32_t from; uint32_t to; };
    const Span others[] = {
        {0,                    KEYBOARD_FLAGS_1},
        {KEYBOARD_FLAGS_2 + 1, KEYBOARD_BUFFER_HEAD},
        {RING_END,             KEYBOARD_FLAGS_3},
        {KEYBOARD_FLAGS_3 + 1, end},
    };
    // clang-format on
    for (const Span& span : others) {
        const uint8_t* now = low_memory + span.from;
        const uint8_t* then = memory_at_start.data() + span.from;
        const size_t length = span.to - span.from;
        if (std::memcmp(now, then, length) == 0) continue;
        const size_t at = static_cast<size_t>(std::mismatch(now, now + length, then).first - now);
        report("emulated memory changed at " + std::to_string(span.from + at) + " after " + after);
    }
}

// The stop and suspend keys only ask: the flags go back so that the run continues. A
// pause is left for the next press to end.
void settle_flags(const Run& run) {
    stop_requested = 0;
    close_request = 0;
    checkpoint_requested = 0;
    sleep_wake = 0;
    pending_error = run.kept_error;
}

void start_input(Run& run) {
    pending_error = 0;
    suspended = 0;
    program_handles_close = 0;
    settle_flags(run);
    key_event_slots_init();
    keyboard_intake_init();
    keyboard_buffer_init();
    keyboard_state_seam_set(&run.host);
    update_keyboard_status();
    for (const int32_t code : WINDOW_CODES)
        note_typed(run, code);
    memory_at_start.assign(low_memory, low_memory + LOW_MEMORY_BYTES);
}

void finish_input(Run& run) {
    pending_error = 0;
    int32_t held = 0;
    for (int32_t hit = read_key_hit(); hit != 0; hit = read_key_hit()) {
        if (++held > KEY_HIT_ENTRIES_HELD) report("the key-hit queue holds more than it can");
    }
    for (int32_t slot = 0; slot < KEY_EVENT_SLOTS; ++slot) {
        key_event_slots[slot].soft_key_text = nullptr;
        if (run.soft_texts[slot] != nullptr) string_free(run.soft_texts[slot]);
    }
    check_memory("the input", LOW_MEMORY_BYTES);
    settle_flags(run);
    suspended = 0;
    program_handles_close = 0;
}

bool prepare() {
    fuzz_strings_prepare();
    // The host's keyboard is what the input says; no display connection is opened.
    const HostKeyboardState nothing_held;
    keyboard_state_seam_set(&nothing_held);
    set_handler_routine(nullptr);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = prepare();
    (void)prepared;
    Run run;
    start_input(run);
    const uint32_t descriptors_before = descriptors_in_use();
    InputBytes in(data, size);
    for (int operations = 0; !in.exhausted() && operations < OPERATIONS_PER_INPUT; ++operations) {
        const Before before = look_before();
        const Operation op = run_operation(in, run);
        check_indexes(op, before);
        if (op.kind == OperationKind::READ) check_read(op, before);
        check_entries(op, before);
        check_ring_left_alone(op, before);
        check_press(op, before, run);
        check_release(op);
        check_flags_and_status(op);
        check_memory(op.name, BIOS_DATA_AREA_END);
        settle_flags(run);
    }
    finish_input(run);
    fuzz_check_descriptors("key_events", descriptors_before);
    return 0;
}

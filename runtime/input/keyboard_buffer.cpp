// The BIOS keyboard buffer in LowMemory and the single-key reads that empty it.
#include "runtime/input/keyboard_buffer.h"

#include <atomic>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/platform/thread.h"
#include "runtime/strings/strings.h"

// ---------------------------------------------------------------------------------------
// BIOS data area, keyboard buffer (linear addresses in LowMemory):
//
//   041Ah  word   head: offset from 400h of the oldest entry (high byte always 0)
//   041Ch  word   tail: offset from 400h where the next entry goes (high byte always 0)
//   041Eh  16 entries of 2 bytes up to 043Dh: character byte, then scan-code byte
//
// Offsets run 1Eh, 20h, ... 3Ch and wrap from 3Eh back to 1Eh. Head = tail is empty; the
// ring is full when the advanced tail would meet the head, so one entry always stays
// unused and at most 15 are held.
//
// The head and tail bytes are ordinary LowMemory that the program itself may overwrite.
// Every access checks them first, so that a value outside the ring can never steer a read
// or a write outside 41Eh..43Dh: a ring whose indexes make no sense counts as empty, and
// each side repairs only its own index (the reader the head, the key intake the tail).
// ---------------------------------------------------------------------------------------

namespace {

constexpr uint32_t BIOS_DATA_AREA = 0x400;
constexpr uint8_t RING_BYTES = KEYBOARD_BUFFER_LAST - KEYBOARD_BUFFER_FIRST + 2;
static_assert(RING_BYTES == 32, "the ring holds 16 two-byte entries");

bool offset_in_ring(uint8_t offset) {
    return offset >= KEYBOARD_BUFFER_FIRST && offset <= KEYBOARD_BUFFER_LAST && offset % 2 == 0;
}

uint8_t advance(uint8_t offset) {
    return offset == KEYBOARD_BUFFER_LAST ? KEYBOARD_BUFFER_FIRST
                                          : static_cast<uint8_t>(offset + 2);
}

uint8_t load_head() {
    return low_memory_load(KEYBOARD_BUFFER_HEAD);
}

uint8_t load_tail() {
    return low_memory_load(KEYBOARD_BUFFER_TAIL);
}

// The head the reader may use, or 0 when the ring is to be taken as empty. A head the
// program has spoiled is moved onto the tail, which drops whatever the ring held; with
// the tail spoiled too it goes to the ring's start, where the key intake restarts its
// tail on the next key.
uint8_t usable_head(uint8_t tail) {
    const uint8_t head = load_head();
    if (!offset_in_ring(tail)) {
        if (!offset_in_ring(head)) low_memory_store(KEYBOARD_BUFFER_HEAD, KEYBOARD_BUFFER_FIRST);
        return 0;
    }
    if (offset_in_ring(head)) return head;
    low_memory_store(KEYBOARD_BUFFER_HEAD, tail);
    return 0;
}

// The wake word as read_key last looked at the ring. A key typed after that look notifies
// the word, and the next read's yield then ends at once instead of a time slice later.
// Program thread only.
uint32_t wake_seen_at_last_look = 0;

}  // namespace

void keyboard_buffer_init() {
    low_memory_store(KEYBOARD_BUFFER_HEAD, KEYBOARD_BUFFER_FIRST);
    low_memory_store(KEYBOARD_BUFFER_HEAD + 1, 0);
    low_memory_store(KEYBOARD_BUFFER_TAIL, KEYBOARD_BUFFER_FIRST);
    low_memory_store(KEYBOARD_BUFFER_TAIL + 1, 0);
}

bool keyboard_buffer_put(uint8_t character, uint8_t scan_code) {
    const uint8_t head = load_head();
    uint8_t tail = load_tail();
    if (!offset_in_ring(tail)) {
        // Restart the ring where the reader will look next; with the head spoiled as well
        // the reader empties the ring on its next read anyway.
        tail = offset_in_ring(head) ? head : KEYBOARD_BUFFER_FIRST;
        low_memory_store(KEYBOARD_BUFFER_TAIL, tail);
    }
    const uint8_t next = advance(tail);
    if (next == head) return false;
    low_memory_store(BIOS_DATA_AREA + tail, character);
    low_memory_store(BIOS_DATA_AREA + tail + 1, scan_code);
    // Publishing the tail last makes the entry visible to the reader only once complete.
    low_memory_store(KEYBOARD_BUFFER_TAIL, next);
    return true;
}

int32_t keyboard_buffer_count() {
    // Only looks: any thread may ask, and only the reader may repair the head.
    const uint8_t head = load_head();
    const uint8_t tail = load_tail();
    if (!offset_in_ring(head) || !offset_in_ring(tail)) return 0;
    return (tail - head + RING_BYTES) % RING_BYTES / 2;
}

namespace {

// The single-key read without the park: read_keys stops short at the exit instead.
StrDesc* take_key() {
    if (error_pending()) return string_new(0, TEMPORARY);
    // A program that polls for a key in a tight loop leaves the processor to the others.
    platform_sleep_zero_since(wake_seen_at_last_look);
    StrDesc* key = string_new(2, TEMPORARY);
    wake_seen_at_last_look = platform_wake_sequence();
    const uint8_t tail = load_tail();
    const uint8_t head = usable_head(tail);
    if (head == 0 || head == tail) {
        key->length = 0;
        return key;
    }
    const uint8_t character = low_memory_load(BIOS_DATA_AREA + head);
    const uint8_t scan_code = low_memory_load(BIOS_DATA_AREA + head + 1);
    key->text[0] = character;
    key->text[1] = scan_code;
    // An extended key is a zero byte followed by its scan code; a character, or an entry
    // of two zero bytes, is one byte.
    key->length = character == 0 && scan_code != 0 ? 2 : 1;
    low_memory_store(KEYBOARD_BUFFER_HEAD, advance(head));
    return key;
}

}  // namespace

StrDesc* read_key() {
    // A loop that polls for a key takes no checkpoint until a key comes, so it would never
    // see the exit sequence ask the program to stop: the read parks the program instead.
    if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
    return take_key();
}

StrDesc* read_keys(int32_t count) {
    if (error_pending()) return string_new(0, TEMPORARY);
    if (count < 0) {
        raise_error(52);
        return string_new(0, TEMPORARY);
    }
    StrDesc* keys = string_new(static_cast<uint32_t>(count), TEMPORARY);
    int32_t collected = 0;
    while (collected < count) {
        StrDesc* key = take_key();
        // take_key allocates, which may have moved the text of keys: index it afresh.
        if (key->length > 0) keys->text[collected++] = key->text[0];
        string_free(key);
        if (collected == count || exit_in_progress.load(std::memory_order_acquire) != 0) break;
        platform_sleep_ms(1);
    }
    keys->length = collected;
    return keys;
}

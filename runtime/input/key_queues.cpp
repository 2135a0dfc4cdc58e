// The lists the key intake keeps for other threads to read: the held-key list, the
// key-hit queue and the scan-code queue. The intake thread alone writes each of them; the
// readers use atomic loads, and the program thread moves the queues' read positions.
#include <array>
#include <atomic>

#include "runtime/input/keyboard.h"
#include "runtime/input/private/intake.h"
#include "runtime/input/private/key_table.h"

namespace {

// ---------------------------------------------------------------------------------------
// The held-key list
// ---------------------------------------------------------------------------------------

// The two state entries have a slot each, so that no number of held keys can crowd them
// out. Keys take the first empty slot after them, and a released key's slot is emptied
// where it is: moving an entry to close the gap could let a reader that is half-way
// through the list miss a key that never went up.
constexpr int32_t SCROLL_LOCK_STATE_SLOT = 0;
constexpr int32_t INSERT_STATE_SLOT = 1;
constexpr int32_t FIRST_KEY_SLOT = 2;
constexpr int32_t HELD_KEY_SLOTS =
    FIRST_KEY_SLOT + HELD_KEYS_WITH_SOURCE + HELD_KEYS_WITHOUT_SOURCE;
constexpr int32_t EMPTY_SLOT = 0;  // no code is 0 here: a key of code 0 is held as KEY_ZERO

struct HeldKeyList {
    std::array<std::atomic<int32_t>, HELD_KEY_SLOTS> codes{};
    // One past the last slot in use; readers look no further.
    std::atomic<int32_t> slots_in_use{FIRST_KEY_SLOT};
    // How many held codes no key produces; intake thread only.
    int32_t without_source = 0;
};
HeldKeyList held_keys;

int32_t state_slot(int32_t code) {
    if (code == STATE_SCROLL_LOCK_ON) return SCROLL_LOCK_STATE_SLOT;
    if (code == STATE_INSERT_ON) return INSERT_STATE_SLOT;
    return -1;
}

// Where code is held, or -1.
int32_t held_slot(int32_t code) {
    const int32_t in_use = held_keys.slots_in_use.load(std::memory_order_acquire);
    for (int32_t slot = 0; slot < in_use; ++slot) {
        if (held_keys.codes[static_cast<size_t>(slot)].load(std::memory_order_acquire) == code)
            return slot;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// The key-hit queue
// ---------------------------------------------------------------------------------------

// Only the intake writes entries and the write position; the program thread reads and
// advances the read position, which the intake also advances when it drops the oldest
// entry of a full queue, so both move it by compare-and-swap. Positions are free-running
// counters (a multiple of the queue size apart from their slot number), so a reader that
// was overtaken can never mistake the position it read for a new one.
struct KeyHitQueue {
    std::array<std::atomic<uint64_t>, KEY_HIT_QUEUE_COUNT> entries{};
    std::atomic<uint32_t> write_position{0};
    std::atomic<uint32_t> read_position{0};
};
KeyHitQueue key_hits;
constexpr uint32_t KEY_HIT_MASK = KEY_HIT_QUEUE_COUNT - 1;
constexpr uint64_t KEYPAD_FLAG_BIT = uint64_t{1} << 32;

// ---------------------------------------------------------------------------------------
// The scan-code queue
// ---------------------------------------------------------------------------------------

// The same scheme as the key-hit queue, holding all 256 bytes: the positions are free
// running, so a full queue (write 256 ahead of read) is told apart from an empty one.
// The byte read last is the reader's own, for the reads that find the queue empty; the
// byte stored last is the intake's own, for leaving out repeats.
struct ScanCodeQueue {
    std::array<std::atomic<uint8_t>, SCAN_CODE_QUEUE_BYTES> bytes{};
    std::atomic<uint32_t> write_position{0};
    std::atomic<uint32_t> read_position{0};
    std::atomic<uint8_t> last_read{0};
    uint8_t last_stored = 0;
};
ScanCodeQueue scan_codes;
constexpr uint32_t SCAN_CODE_MASK = SCAN_CODE_QUEUE_BYTES - 1;
constexpr uint8_t SCAN_CODE_QUEUE_FIRST = 129;  // a break code no key makes

static_assert((KEY_HIT_QUEUE_COUNT & KEY_HIT_MASK) == 0 &&
                  (SCAN_CODE_QUEUE_BYTES & SCAN_CODE_MASK) == 0,
              "the queue positions wrap by masking");

// Drops the oldest entry of a full queue, unless the reader has just taken it.
void drop_oldest_when_full(std::atomic<uint32_t>& read_position, uint32_t write,
                           uint32_t entries_held) {
    uint32_t read = read_position.load(std::memory_order_acquire);
    if (write - read >= entries_held)
        read_position.compare_exchange_strong(read, read + 1, std::memory_order_acq_rel);
}

}  // namespace

bool key_code_has_source(int32_t code) {
    if ((code >= 1 && code <= 0xFF) || code == KEY_ZERO) return true;
    if (code > 0xFF && code <= 0xFFFF)
        return code % 256 == 0 && key_translation(key_table_row(code)).normal != 0;
    return code == KEY_PAUSE || (code >= KEY_NUM_LOCK && code <= KEY_LEFT_ALT) || code == KEY_BREAK;
}

bool held(int32_t code) {
    return code != EMPTY_SLOT && held_slot(code) >= 0;
}

void held_add(int32_t code) {
    if (code == EMPTY_SLOT || held(code)) return;
    const int32_t state = state_slot(code);
    if (state >= 0) {
        held_keys.codes[static_cast<size_t>(state)].store(code, std::memory_order_release);
        return;
    }
    const bool has_source = key_code_has_source(code);
    if (!has_source && held_keys.without_source == HELD_KEYS_WITHOUT_SOURCE) return;
    for (int32_t slot = FIRST_KEY_SLOT; slot < HELD_KEY_SLOTS; ++slot) {
        std::atomic<int32_t>& entry = held_keys.codes[static_cast<size_t>(slot)];
        if (entry.load(std::memory_order_relaxed) != EMPTY_SLOT) continue;
        entry.store(code, std::memory_order_release);
        // The code is in its slot before readers are told to look that far.
        if (slot >= held_keys.slots_in_use.load(std::memory_order_relaxed))
            held_keys.slots_in_use.store(slot + 1, std::memory_order_release);
        if (!has_source) ++held_keys.without_source;
        return;
    }
}

void held_remove(int32_t code) {
    if (code == EMPTY_SLOT) return;
    const int32_t slot = held_slot(code);
    if (slot < 0) return;
    held_keys.codes[static_cast<size_t>(slot)].store(EMPTY_SLOT, std::memory_order_release);
    if (slot < FIRST_KEY_SLOT) return;
    if (!key_code_has_source(code)) --held_keys.without_source;
    int32_t in_use = held_keys.slots_in_use.load(std::memory_order_relaxed);
    while (in_use > FIRST_KEY_SLOT && held_keys.codes[static_cast<size_t>(in_use - 1)].load(
                                          std::memory_order_relaxed) == EMPTY_SLOT) {
        --in_use;
    }
    held_keys.slots_in_use.store(in_use, std::memory_order_release);
}

void key_hit_append(int64_t code, uint8_t keypad) {
    const uint32_t write = key_hits.write_position.load(std::memory_order_relaxed);
    drop_oldest_when_full(key_hits.read_position, write, KEY_HIT_QUEUE_COUNT - 1);
    const uint64_t entry = static_cast<uint32_t>(code) | (keypad != 0 ? KEYPAD_FLAG_BIT : 0);
    key_hits.entries[write & KEY_HIT_MASK].store(entry, std::memory_order_relaxed);
    key_hits.write_position.store(write + 1, std::memory_order_release);
}

void scan_code_store(uint8_t scan_code) {
    // A held key repeats its make code; the queue keeps one.
    if (scan_code == scan_codes.last_stored) return;
    scan_codes.last_stored = scan_code;
    const uint32_t write = scan_codes.write_position.load(std::memory_order_relaxed);
    drop_oldest_when_full(scan_codes.read_position, write, SCAN_CODE_QUEUE_BYTES);
    scan_codes.bytes[write & SCAN_CODE_MASK].store(scan_code, std::memory_order_relaxed);
    scan_codes.write_position.store(write + 1, std::memory_order_release);
}

void key_queues_init() {
    for (std::atomic<int32_t>& code : held_keys.codes)
        code.store(EMPTY_SLOT, std::memory_order_relaxed);
    held_keys.slots_in_use.store(FIRST_KEY_SLOT, std::memory_order_release);
    held_keys.without_source = 0;
    key_hits.read_position.store(0, std::memory_order_release);
    key_hits.write_position.store(0, std::memory_order_release);
    scan_codes.read_position.store(0, std::memory_order_release);
    scan_codes.write_position.store(0, std::memory_order_release);
    scan_codes.last_read.store(SCAN_CODE_QUEUE_FIRST, std::memory_order_release);
    scan_codes.last_stored = 0;
}

int32_t read_key_hit() {
    uint32_t read = key_hits.read_position.load(std::memory_order_acquire);
    for (;;) {
        if (read == key_hits.write_position.load(std::memory_order_acquire)) return 0;
        const uint64_t entry =
            key_hits.entries[read & KEY_HIT_MASK].load(std::memory_order_relaxed);
        // A failed exchange means the intake dropped this entry meanwhile: read the next.
        if (key_hits.read_position.compare_exchange_weak(read, read + 1,
                                                         std::memory_order_acq_rel)) {
            return static_cast<int32_t>(static_cast<uint32_t>(entry));
        }
    }
}

uint8_t read_scan_code() {
    uint32_t read = scan_codes.read_position.load(std::memory_order_acquire);
    for (;;) {
        if (read == scan_codes.write_position.load(std::memory_order_acquire))
            return scan_codes.last_read.load(std::memory_order_relaxed);
        const uint8_t byte =
            scan_codes.bytes[read & SCAN_CODE_MASK].load(std::memory_order_relaxed);
        // A failed exchange means the intake dropped this byte meanwhile: read the next.
        if (scan_codes.read_position.compare_exchange_weak(read, read + 1,
                                                           std::memory_order_acq_rel)) {
            scan_codes.last_read.store(byte, std::memory_order_relaxed);
            return byte;
        }
    }
}

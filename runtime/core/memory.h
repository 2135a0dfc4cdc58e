// Variable memory, the emulated first megabyte (LowMemory) and lock records.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

// ---------------------------------------------------------------------------------------
// LowMemory: the emulated first megabyte, addressed as segment * 16 + offset. The highest
// such address is 10FFEFh; three more bytes let a 32-bit access there stay inside.
//
//   00000h-003FFh  interrupt vector table, always zero
//   00417h-00418h  keyboard shift-state bytes
//   0041Ah, 0041Ch keyboard buffer head and tail words (offsets from 400h; 1Eh when empty)
//   0041Eh-0043Dh  keyboard buffer, 16 two-byte entries
//   0046Ch-0046Eh  timer tick count, low byte first (046Fh is never written)
//   00496h         keyboard status byte
//   00500h-104FFh  the data segment (segment 0050h): conventional strings and records
//   A0000h-        video memory of the pixel modes kept in emulated memory
//   B8000h-C7FFFh  video memory of the text pages
// ---------------------------------------------------------------------------------------
inline constexpr size_t LOW_MEMORY_BYTES = 0x10FFF3;
inline constexpr uint32_t BIOS_TICK_COUNT = 0x46C;
inline constexpr uint32_t DATA_SEGMENT_LINEAR = 0x500;
inline constexpr uint32_t DATA_SEGMENT_BYTES = 0x10000;

extern uint8_t low_memory[LOW_MEMORY_BYTES];

// The linear address of segment:offset.
inline constexpr uint32_t linear_address(uint16_t segment, uint16_t offset) {
    return static_cast<uint32_t>(segment) * 16 + offset;
}

// Reads a byte that another thread may be writing (the BIOS data area, video memory).
inline uint8_t low_memory_load(uint32_t address) {
    return std::atomic_ref<uint8_t>(low_memory[address]).load(std::memory_order_acquire);
}

// Writes a byte that another thread may be reading, as one store.
inline void low_memory_store(uint32_t address, uint8_t value) {
    std::atomic_ref<uint8_t>(low_memory[address]).store(value, std::memory_order_release);
}

// Zeroes LowMemory and places the data segment's record top below its zeroed top 8 bytes.
void low_memory_init();

// The data segment where conventional strings and their length/offset records live.
struct DataSegment {
    uint8_t* base = nullptr;                   // LowMemory + 500h
    uint32_t record_top = DATA_SEGMENT_BYTES;  // records are taken downwards from here
};

extern DataSegment data_segment;

// The data segment (0050h): the default segment until the program names another. Machine
// code is called in the default segment and memory images are saved from it.
inline constexpr uint16_t DEFAULT_MEMORY_SEGMENT = DATA_SEGMENT_LINEAR / 16;

// The current default segment.
uint16_t memory_segment();
// Makes segment the default segment.
void set_memory_segment(uint16_t segment);

// ---------------------------------------------------------------------------------------
// Variable memory: a bump-allocated block for the translated program's numeric variables
// and array descriptors. A block that fills up is left behind (never freed, so every
// variable keeps its address) and allocation moves to a new, larger block.
// ---------------------------------------------------------------------------------------
inline constexpr int64_t VARIABLE_MEMORY_FIRST_BLOCK = 1048576;

struct VariableMemory {
    int64_t block_size = 0;
    uint8_t* base = nullptr;
    uint8_t* top = nullptr;
    uint8_t* limit = nullptr;
};

extern VariableMemory variable_memory;

// Allocates the first block of variable memory.
void variable_memory_init();

// Reserves size bytes (not cleared); moves to a new block of size + twice the old block
// size when they do not fit. A block that cannot be had is critical error 504.
uint8_t* variable_alloc(int32_t size);

// Reserves size bytes (not cleared) at an address that is a multiple of alignment (a power
// of two up to 64), as variable_alloc does.
uint8_t* variable_alloc_aligned(int32_t size, int32_t alignment);

// A variable of type T in variable memory, aligned for T and holding its zero value.
template <typename T>
T* variable_new() {
    return new (variable_alloc_aligned(sizeof(T), alignof(T))) T{};
}

// How many bytes of size bytes at address count: all of them, or those the system holds
// in memory. The memory reports measure each area's blocks with it.
using MeasureBytes = int64_t (*)(const void* address, int64_t size);

// Every block of variable memory, those left behind included, as measure counts it.
int64_t variable_memory_bytes(MeasureBytes measure);

// Gives back everything above saved; a top saved in a block since left restores to base.
void variable_top_restore(uint8_t* saved);

// ---------------------------------------------------------------------------------------
// Lock records: a never-reused identity for every routine scope, array, image and memory
// block, so that a stale reference can be told from a live one.
// ---------------------------------------------------------------------------------------
enum LockKind : int32_t {
    LOCK_REGION = 0,        // a memory block over memory the record does not own
    LOCK_OWNS_MEMORY = 1,   // a memory block whose memory is freed with the record
    LOCK_IMAGE_PIXELS = 2,  // an image's pixels, the lock kept in the image itself
    LOCK_ROUTINE = 3,
    LOCK_ARRAY = 4,
};

struct LockRecord {
    uint64_t identity;  // 0 = released
    int32_t kind;
    // The memory a kind-1 record owns, as a number in the owned-memory table (0 = none):
    // a number keeps the record at 16 bytes where a pointer would not.
    uint32_t owned_memory;
};
static_assert(sizeof(LockRecord) == 16, "lock records are 16 bytes");

// The identity a released memory block carries in place of its lock's. lock_take never
// hands it out, so a released block can never match a record taken again later, however
// many identities the program has used up.
inline constexpr uint64_t LOCK_IDENTITY_NEVER = 0x3FFFFFFD;

inline constexpr int32_t LOCK_BLOCK_RECORDS = 10000;
inline constexpr int32_t LOCK_FREE_STACK_FIRST_CAPACITY = 1000;

// Allocates the first block of lock records and the free stack.
void lock_records_init();

// Takes a record with a new identity (one more than the last handed out, stepping over
// LOCK_IDENTITY_NEVER); the caller sets the kind.
LockRecord* lock_take();

// Releases r: its identity becomes 0 and memory it owns (kind 1) is freed.
void lock_release(LockRecord* r);

// The lock records' blocks and tables (not the memory the records own), as measure counts
// them.
int64_t lock_record_bytes(MeasureBytes measure);

// Test seam: the next identity handed out follows identity.
void lock_records_seam_set_last_identity(uint64_t identity);

// Hands memory (from malloc) to a kind-1 record, to be freed when the record is released.
void lock_attach_memory(LockRecord* r, void* memory);

// The memory a kind-1 record owns, or null.
void* lock_owned_memory(const LockRecord* r);

// Records r as the lock of an array just made in the running routine activation.
void lock_track_array(LockRecord* r);

// How many array locks are held; a routine keeps it at entry.
int32_t lock_array_mark();

// Releases the locks of the arrays made since mark, newest first (at routine exit).
void lock_release_arrays_since(int32_t mark);

// Memory blocks: program-visible regions of raw memory that are checked on every use.
//
// A block is a small value naming a region (new memory, an image's pixels, a variable or
// array, or any address range the program names) together with the identity its lock
// record had when the block was made. Every use first compares that identity with the
// lock's current one, so a block whose memory has been released (by mem_free, by the end
// of the routine or array scope whose lock it carries, or by the release of its image) is
// caught instead of used; lock identities are never reused, so an old block never matches
// a new lock. Every range is checked against the block's region without forming a sum
// that could wrap, so no offset, size or length reaches memory outside the region.
//
// Misuse raises the memory-block errors 300 to 313. They are recorded like any other
// error, and the checkpoint after the statement reports them as critical: the box ends the
// process. Program thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "runtime/core/arguments.h"
#include "runtime/core/memory.h"

using ImageHandle = int32_t;

// The block record. The classic record was eight 32-bit words; here an address takes 64
// bits, so the region's start and size are 64-bit words and the lock is a full pointer.
// The identity stays as two 32-bit halves, the rest as they were.
struct MemBlock {
    uint64_t offset;        // host address of the region's first byte
    int64_t size;           // the region's length in bytes
    uint32_t lock_id_low;   // the lock's identity when the block was made, low half
    uint32_t lock_id_high;  // and high half
    LockRecord* lock;       // null: the block was never made
    int32_t type;           // MEM_TYPE_PLAIN, MEM_TYPE_IMAGE + bytes per pixel, or the maker's
    int32_t element_size;   // bytes per element
    int32_t image;          // the negated image slot of an image block, else MEM_NO_IMAGE
};
static_assert(sizeof(void*) <= sizeof(uint64_t), "a host address fits the offset word");
static_assert(offsetof(MemBlock, offset) == 0 && offsetof(MemBlock, size) == 8);
static_assert(offsetof(MemBlock, lock_id_low) == 16 && offsetof(MemBlock, lock_id_high) == 20);
static_assert(offsetof(MemBlock, lock) == 24 && offsetof(MemBlock, type) == 32);
static_assert(offsetof(MemBlock, element_size) == 36 && offsetof(MemBlock, image) == 40);
static_assert(sizeof(MemBlock) == 48, "memory blocks are 48 bytes");

// The type word of a block of plain memory.
inline constexpr int32_t MEM_TYPE_PLAIN = 16384;
// The type word of an image block is this plus the image's bytes per pixel.
inline constexpr int32_t MEM_TYPE_IMAGE = 3200;
// The image word of a block that is not over an image.
inline constexpr int32_t MEM_NO_IMAGE = -1;
// The offset of a block of no bytes: not null, yet no memory.
inline constexpr uint64_t MEM_EMPTY_OFFSET = 1;
// The pattern length the extended-precision fill form passes.
inline constexpr int32_t MEM_EXTENDED_PATTERN_BYTES = 32;
// The largest scratch area a refused access can be given; a larger request is critical
// error 518, as a failed allocation is.
inline constexpr int64_t MEM_SCRATCH_MAX_BYTES = std::numeric_limits<int32_t>::max();

// The host address of p, as the offset words of blocks hold it.
inline uint64_t mem_address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Forgets the scratch area of refused accesses, as at start-up.
void memblocks_init();

// ---------------------------------------------------------------------------------------
// Making and releasing blocks
// ---------------------------------------------------------------------------------------

// A block over size new bytes (contents undefined) owned by its lock; size 0 gives offset
// 1 and no memory. A negative size raises 5; it, a pending error and a failed allocation
// give a valid block of no bytes at offset 0.
MemBlock mem_new(int32_t size);

// A block over the address range the program names; the block owns nothing. A negative
// size raises 301, a range running past the top of the address space 300; either, or a
// pending error, gives offset 0, size 0 and type 0.
MemBlock mem_region(uint64_t offset, int64_t size);

// A block over a variable or array, carrying lock (the scope's or the array's) with its
// current identity; the block dies with that scope. Bad ranges are refused as mem_region
// refuses them.
MemBlock mem_of_variable(uint64_t offset, int64_t size, LockRecord* lock, int32_t type,
                         int32_t element_size);

// A block over an image's pixels (without a handle, the write page's); every block of one
// image shares the image's lock. A handle that names no valid image raises 258 and gives
// the null block.
MemBlock mem_image(ImageHandle handle, Given handle_given);

// The null block: no bytes, the permanent null lock, an identity no lock carries.
MemBlock mem_null_block();

// Releases a block: its own lock (and memory a mem_new block owns) is released; a scope's
// or an image's lock stays with its owner. 309 when never made, 307 when already invalid.
void mem_free(MemBlock& block);

// -1 when the block is valid (its lock still carries its identity), else 0.
int32_t mem_exists(const MemBlock& block);

// True when size bytes at offset lie inside the block's region; no sum is formed that
// could wrap.
inline bool mem_range_inside(const MemBlock& block, uint64_t offset, int64_t size) {
    if (size < 0 || block.size < 0 || offset < block.offset) return false;
    const uint64_t skipped = offset - block.offset;
    const auto room = static_cast<uint64_t>(block.size);
    return skipped <= room && static_cast<uint64_t>(size) <= room - skipped;
}

// True while the block's lock still carries the identity the block was made with.
inline bool mem_valid(const MemBlock& block) {
    return block.lock != nullptr &&
           block.lock->identity == (uint64_t{block.lock_id_high} << 32 | block.lock_id_low);
}

// ---------------------------------------------------------------------------------------
// Using blocks
// ---------------------------------------------------------------------------------------

// Where a refused access goes: raises 309, 308 or 300 and returns a zeroed scratch area of
// size bytes (critical 518 when it cannot be had).
uint8_t* mem_access_refused(const MemBlock& block, uint64_t offset, int64_t size);

// The address of size bytes at offset for the get and put forms: offset itself when the
// block is valid and the bytes lie inside it, else a zeroed scratch area (see above), so
// that the get or put completes harmlessly before the checkpoint reports the error.
inline uint8_t* mem_access(const MemBlock& block, uint64_t offset, int64_t size) {
    if (mem_valid(block) && mem_range_inside(block, offset, size)) [[likely]]
        return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(offset));
    return mem_access_refused(block, offset, size);
}

// The get form: the value of type T at offset.
template <typename T>
T mem_get(const MemBlock& block, uint64_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, mem_access(block, offset, sizeof(T)), sizeof(T));
    return value;
}

// The put form: stores value at offset.
template <typename T>
void mem_put(const MemBlock& block, uint64_t offset, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(mem_access(block, offset, sizeof(T)), &value, sizeof(T));
}

// Writes length bytes from offset, repeating the pattern_bytes bytes of pattern (the last
// repetition cut short). 309 never made, 308 invalid, 301 a negative length or a pattern
// of no bytes, 300 a range outside the block; nothing is written on an error.
void mem_fill(const MemBlock& block, uint64_t offset, int64_t length, const void* pattern,
              int32_t pattern_bytes);

// The fill form without a block: writes at a raw address with no checks beyond refusing a
// negative length or an empty pattern (which write nothing).
void mem_fill_raw(uint64_t address, int64_t length, const void* pattern, int32_t pattern_bytes);

// The pattern of the extended-precision fill form: the value's own bytes, repeated to fill
// MEM_EXTENDED_PATTERN_BYTES.
struct ExtendedPattern {
    uint8_t bytes[MEM_EXTENDED_PATTERN_BYTES];
};
ExtendedPattern mem_extended_pattern(long double value);

// The fill forms of one value: a byte, or a 16-, 32- or 64-bit integer or float of its
// own width as the pattern; an extended-precision value as its 32-byte pattern.
template <typename T>
void mem_fill_value(const MemBlock& block, uint64_t offset, int64_t length, T value) {
    if constexpr (std::is_same_v<T, long double>) {
        const ExtendedPattern pattern = mem_extended_pattern(value);
        mem_fill(block, offset, length, pattern.bytes, MEM_EXTENDED_PATTERN_BYTES);
    } else {
        static_assert(std::is_arithmetic_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        mem_fill(block, offset, length, &value, sizeof(T));
    }
}

// The same forms at a raw address, with no checks.
template <typename T>
void mem_fill_value_raw(uint64_t address, int64_t length, T value) {
    if constexpr (std::is_same_v<T, long double>) {
        const ExtendedPattern pattern = mem_extended_pattern(value);
        mem_fill_raw(address, length, pattern.bytes, MEM_EXTENDED_PATTERN_BYTES);
    } else {
        static_assert(std::is_arithmetic_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        mem_fill_raw(address, length, &value, sizeof(T));
    }
}

// Moves length bytes from source_offset in source to destination_offset in destination,
// correctly for overlapping ranges. On failure the first of 312, 310, 311 (never made),
// 313, 305, 306 (invalid), 301 (negative length), 304, 302, 303 (out of range) is raised
// and nothing moves.
void mem_copy(const MemBlock& source, uint64_t source_offset, int64_t length,
              const MemBlock& destination, uint64_t destination_offset);

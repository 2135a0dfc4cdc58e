// Using memory blocks: refused accesses and their scratch area, fills and copies.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/core/errors.h"
#include "runtime/memblocks/memblocks.h"
#include "runtime/memblocks/private/block_state.h"

MemScratch mem_scratch;

namespace {

// The error of a block that cannot be used at all: never made, or no longer valid.
ErrorCode unusable_error(const MemBlock& block) {
    if (block.lock == nullptr) return ERROR_MEMORY_NOT_INITIALIZED;
    if (!mem_valid(block)) return ERROR_MEMORY_FREED;
    return 0;
}

// size zeroed bytes (at least one, so the address is never null) that a refused get or
// put may use harmlessly; critical error 518 when they cannot be had.
uint8_t* zeroed_scratch(int64_t size) {
    if (size > MEM_SCRATCH_MAX_BYTES) critical_error(CRITICAL_MEMORY_SCRATCH);
    const int64_t wanted = size < 1 ? 1 : size;
    if (wanted > mem_scratch.capacity_bytes) {
        void* grown = std::realloc(mem_scratch.bytes, static_cast<size_t>(wanted));
        if (grown == nullptr) critical_error(CRITICAL_MEMORY_SCRATCH);
        mem_scratch.bytes = static_cast<uint8_t*>(grown);
        mem_scratch.capacity_bytes = wanted;
    }
    std::memset(mem_scratch.bytes, 0, static_cast<size_t>(wanted));
    return mem_scratch.bytes;
}

uint8_t* host_pointer(uint64_t address) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

// Writes length bytes at destination, repeating pattern: the first repetition is copied,
// then the bytes already written are copied onwards in doubling runs, so that a long fill
// costs a few large copies whatever the pattern's length.
void fill_pattern(uint8_t* destination, size_t length, const uint8_t* pattern,
                  size_t pattern_bytes) {
    if (length == 0) return;
    if (pattern_bytes == 1) {
        std::memset(destination, pattern[0], length);
        return;
    }
    size_t done = pattern_bytes < length ? pattern_bytes : length;
    std::memcpy(destination, pattern, done);
    while (done < length) {
        const size_t run = done < length - done ? done : length - done;
        std::memcpy(destination + done, destination, run);
        done += run;
    }
}

}  // namespace

uint8_t* mem_access_refused(const MemBlock& block, uint64_t /*offset*/, int64_t size) {
    const ErrorCode error = unusable_error(block);
    raise_error(static_cast<int32_t>(error != 0 ? error : ERROR_MEMORY_OUT_OF_RANGE));
    return zeroed_scratch(size);
}

ExtendedPattern mem_extended_pattern(long double value) {
    // The value's significant bytes (the padding of its storage is not part of it), repeated
    // over the whole pattern.
    constexpr size_t SIGNIFICANT_BYTES =
        std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double);
    uint8_t own[sizeof(long double)] = {};
    std::memcpy(own, &value, SIGNIFICANT_BYTES);
    ExtendedPattern pattern{};
    fill_pattern(pattern.bytes, sizeof(pattern.bytes), own, sizeof(own));
    return pattern;
}

void mem_fill(const MemBlock& block, uint64_t offset, int64_t length, const void* pattern,
              int32_t pattern_bytes) {
    if (error_pending()) return;
    ErrorCode error = unusable_error(block);
    if (error == 0 && (length < 0 || pattern_bytes <= 0)) error = ERROR_INVALID_SIZE;
    if (error == 0 && !mem_range_inside(block, offset, length)) error = ERROR_MEMORY_OUT_OF_RANGE;
    if (error != 0) {
        raise_error(static_cast<int32_t>(error));
        return;
    }
    fill_pattern(host_pointer(offset), static_cast<size_t>(length),
                 static_cast<const uint8_t*>(pattern), static_cast<size_t>(pattern_bytes));
}

void mem_fill_raw(uint64_t address, int64_t length, const void* pattern, int32_t pattern_bytes) {
    if (error_pending() || length <= 0 || pattern_bytes <= 0) return;
    fill_pattern(host_pointer(address), static_cast<size_t>(length),
                 static_cast<const uint8_t*>(pattern), static_cast<size_t>(pattern_bytes));
}

void mem_copy(const MemBlock& source, uint64_t source_offset, int64_t length,
              const MemBlock& destination, uint64_t destination_offset) {
    if (error_pending()) return;
    ErrorCode error = 0;
    const bool source_made = source.lock != nullptr;
    const bool destination_made = destination.lock != nullptr;
    const bool source_valid = mem_valid(source);
    const bool destination_valid = mem_valid(destination);
    const bool source_inside = mem_range_inside(source, source_offset, length);
    const bool destination_inside = mem_range_inside(destination, destination_offset, length);
    if (!source_made && !destination_made) {
        error = ERROR_BOTH_NOT_INITIALIZED;
    } else if (!source_made) {
        error = ERROR_SOURCE_NOT_INITIALIZED;
    } else if (!destination_made) {
        error = ERROR_DESTINATION_NOT_INITIALIZED;
    } else if (!source_valid && !destination_valid) {
        error = ERROR_BOTH_FREED;
    } else if (!source_valid) {
        error = ERROR_SOURCE_FREED;
    } else if (!destination_valid) {
        error = ERROR_DESTINATION_FREED;
    } else if (length < 0) {
        error = ERROR_INVALID_SIZE;
    } else if (!source_inside && !destination_inside) {
        error = ERROR_BOTH_OUT_OF_RANGE;
    } else if (!source_inside) {
        error = ERROR_SOURCE_OUT_OF_RANGE;
    } else if (!destination_inside) {
        error = ERROR_DESTINATION_OUT_OF_RANGE;
    }
    if (error != 0) {
        raise_error(static_cast<int32_t>(error));
        return;
    }
    if (length == 0) return;
    std::memmove(host_pointer(destination_offset), host_pointer(source_offset),
                 static_cast<size_t>(length));
}

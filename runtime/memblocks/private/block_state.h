// State the block files share.
#pragma once

#include <cstdint>

#include "runtime/core/memory.h"
#include "runtime/memblocks/memblocks.h"

// The scratch area that refused accesses hand out, kept and grown rather than allocated
// for every refusal: one refusal ends the process at the next checkpoint, but a program
// may make several in one statement.
struct MemScratch {
    uint8_t* bytes = nullptr;
    int64_t capacity_bytes = 0;
};
extern MemScratch mem_scratch;

// The runtime's permanent null lock, which the null block carries. It is never taken or
// released, and its identity (0) is never a block's.
extern LockRecord mem_null_lock;

// The identity a block carries, from its two halves.
inline uint64_t mem_identity(const MemBlock& block) {
    return uint64_t{block.lock_id_high} << 32 | block.lock_id_low;
}

// Stores identity in the block's two halves.
inline void mem_set_identity(MemBlock& block, uint64_t identity) {
    block.lock_id_low = static_cast<uint32_t>(identity);
    block.lock_id_high = static_cast<uint32_t>(identity >> 32);
}

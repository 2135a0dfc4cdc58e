// Lock records: blocks of 10,000 records, a free stack, and a 64-bit identity counter.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/core/memory.h"

namespace {

struct LockRecords {
    std::vector<std::unique_ptr<LockRecord[]>> blocks;
    int32_t next_in_block = 0;
    std::vector<LockRecord*> free_stack;  // capacity doubles when a push finds it full
    uint64_t last_identity = 0;
    // Memory owned by kind-1 records; entry 0 stands for none.
    std::vector<void*> owned_memory{nullptr};
    std::vector<uint32_t> owned_memory_free;
    // The locks of arrays still held, oldest first: an array's storage lies in the variable
    // memory of the routine activation that made it, so the activation's exit releases
    // the locks it added, and no block over that storage matches after the memory is
    // handed out again.
    std::vector<LockRecord*> array_locks;
};

LockRecords locks;

void start_lock_block() {
    locks.blocks.emplace_back(new LockRecord[LOCK_BLOCK_RECORDS]());
    locks.next_in_block = 0;
}

}  // namespace

int64_t lock_record_bytes(MeasureBytes measure) {
    const auto table_bytes = [measure](const auto& table) {
        return measure(table.data(), static_cast<int64_t>(table.capacity() * sizeof(table[0])));
    };
    int64_t bytes = table_bytes(locks.blocks) + table_bytes(locks.free_stack) +
                    table_bytes(locks.owned_memory) + table_bytes(locks.owned_memory_free) +
                    table_bytes(locks.array_locks);
    for (const auto& block : locks.blocks)
        bytes += measure(block.get(), LOCK_BLOCK_RECORDS * int64_t{sizeof(LockRecord)});
    return bytes;
}

void lock_records_seam_set_last_identity(uint64_t identity) {
    locks.last_identity = identity;
}

void lock_records_init() {
    for (void* memory : locks.owned_memory)
        std::free(memory);
    locks = LockRecords{};
    locks.free_stack.reserve(LOCK_FREE_STACK_FIRST_CAPACITY);
    start_lock_block();
}

LockRecord* lock_take() {
    LockRecord* record;
    if (!locks.free_stack.empty()) {
        record = locks.free_stack.back();
        locks.free_stack.pop_back();
    } else {
        if (locks.blocks.empty() || locks.next_in_block == LOCK_BLOCK_RECORDS) start_lock_block();
        record = &locks.blocks.back()[locks.next_in_block++];
    }
    if (++locks.last_identity == LOCK_IDENTITY_NEVER) ++locks.last_identity;
    record->identity = locks.last_identity;
    record->kind = 0;
    record->owned_memory = 0;
    return record;
}

void lock_release(LockRecord* r) {
    r->identity = 0;
    if (r->kind == LOCK_OWNS_MEMORY && r->owned_memory != 0) {
        std::free(locks.owned_memory[r->owned_memory]);
        locks.owned_memory[r->owned_memory] = nullptr;
        locks.owned_memory_free.push_back(r->owned_memory);
        r->owned_memory = 0;
    }
    locks.free_stack.push_back(r);
}

void lock_attach_memory(LockRecord* r, void* memory) {
    uint32_t number;
    if (!locks.owned_memory_free.empty()) {
        number = locks.owned_memory_free.back();
        locks.owned_memory_free.pop_back();
        locks.owned_memory[number] = memory;
    } else {
        number = static_cast<uint32_t>(locks.owned_memory.size());
        locks.owned_memory.push_back(memory);
    }
    r->owned_memory = number;
}

void* lock_owned_memory(const LockRecord* r) {
    return r->owned_memory != 0 ? locks.owned_memory[r->owned_memory] : nullptr;
}

void lock_track_array(LockRecord* r) {
    locks.array_locks.push_back(r);
}

int32_t lock_array_mark() {
    return static_cast<int32_t>(locks.array_locks.size());
}

void lock_release_arrays_since(int32_t mark) {
    while (static_cast<int32_t>(locks.array_locks.size()) > std::max(mark, 0)) {
        lock_release(locks.array_locks.back());
        locks.array_locks.pop_back();
    }
}

// Variable memory: a pointer bump inside the current block.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/memory.h"

VariableMemory variable_memory;

namespace {

// Every block stays allocated for the whole run: variables in a block that has been left
// behind keep their addresses.
std::vector<std::unique_ptr<uint8_t[]>>& variable_blocks() {
    static std::vector<std::unique_ptr<uint8_t[]>> blocks;
    return blocks;
}

// The size of each block in variable_blocks.
std::vector<int64_t> variable_block_sizes;

bool start_block(int64_t size) {
    if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX / 2) return false;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block) return false;
    variable_memory.block_size = size;
    variable_memory.base = block.get();
    variable_memory.top = variable_memory.base;
    variable_memory.limit = variable_memory.base + size;
    variable_blocks().push_back(std::move(block));
    variable_block_sizes.push_back(size);
    return true;
}

}  // namespace

void variable_memory_init() {
    variable_blocks().clear();
    variable_block_sizes.clear();
    start_block(VARIABLE_MEMORY_FIRST_BLOCK);
}

int64_t variable_memory_bytes(MeasureBytes measure) {
    int64_t bytes = 0;
    for (size_t n = 0; n < variable_blocks().size(); ++n)
        bytes += measure(variable_blocks()[n].get(), variable_block_sizes[n]);
    return bytes;
}

uint8_t* variable_alloc(int32_t size) {
    if (size < 0) critical_error(CRITICAL_VARIABLE_MEMORY);
    // Compared as offsets, since a pointer past the block's end is not a valid pointer.
    const int64_t used = variable_memory.top - variable_memory.base;
    if (used + size < variable_memory.block_size) {
        uint8_t* result = variable_memory.top;
        variable_memory.top += size;
        return result;
    }
    if (!start_block(size + 2 * variable_memory.block_size)) {
        critical_error(CRITICAL_VARIABLE_MEMORY);
    }
    uint8_t* result = variable_memory.base;
    variable_memory.top = variable_memory.base + size;
    return result;
}

uint8_t* variable_alloc_aligned(int32_t size, int32_t alignment) {
    // The spare bytes below the aligned address stay unused; they cost at most
    // alignment - 1 bytes and keep every variable where the processor may load it.
    const int32_t spare = alignment > 1 ? alignment - 1 : 0;
    if (size < 0 || size > INT32_MAX - spare) critical_error(CRITICAL_VARIABLE_MEMORY);
    uint8_t* raw = variable_alloc(size + spare);
    const auto address = reinterpret_cast<uintptr_t>(raw);
    const auto mask = static_cast<uintptr_t>(spare);
    return raw + ((address + mask) & ~mask) - address;
}

void variable_top_restore(uint8_t* saved) {
    // Pointers into other blocks cannot be ordered against this one, so compare addresses.
    const auto address = reinterpret_cast<uintptr_t>(saved);
    if (address < reinterpret_cast<uintptr_t>(variable_memory.base) ||
        address > reinterpret_cast<uintptr_t>(variable_memory.limit)) {
        variable_memory.top = variable_memory.base;
    } else {
        variable_memory.top = saved;
    }
}

// Making, checking and releasing memory blocks.
#include <cstdlib>

#include "runtime/core/errors.h"
#include "runtime/memblocks/memblocks.h"
#include "runtime/memblocks/private/block_state.h"
#include "runtime/screen/images.h"

LockRecord mem_null_lock{};

namespace {

// A block of plain memory under a fresh lock of kind, over size bytes at offset.
MemBlock plain_block(LockKind kind, uint64_t offset, int64_t size) {
    LockRecord* lock = lock_take();
    lock->kind = kind;
    MemBlock block{offset, size, 0, 0, lock, MEM_TYPE_PLAIN, 1, MEM_NO_IMAGE};
    mem_set_identity(block, lock->identity);
    return block;
}

// The error that refuses a named range: 301 for a negative size, 300 for a range whose
// end would lie past the top of the address space; 0 when the range is sound.
ErrorCode named_range_error(uint64_t offset, int64_t size) {
    if (size < 0) return ERROR_INVALID_SIZE;
    if (static_cast<uint64_t>(size) > UINT64_MAX - offset) return ERROR_MEMORY_OUT_OF_RANGE;
    return 0;
}

// The slot an image block names, or 0 when there is none (error 258 raised for a bad
// negative handle).
int32_t image_slot_for_block(ImageHandle handle, Given handle_given) {
    if (handle_given == OMITTED) return write_page.slot;
    if (handle < 0) {
        const int64_t slot = -static_cast<int64_t>(handle);
        if (slot >= image_table.handed_out || image_at(static_cast<int32_t>(slot))->valid == 0) {
            raise_error(ERROR_INVALID_HANDLE);
            return 0;
        }
        return static_cast<int32_t>(slot);
    }
    ensure_page(handle);
    if (error_pending()) return 0;
    return page_table.slots[handle];
}

}  // namespace

void memblocks_init() {
    std::free(mem_scratch.bytes);
    mem_scratch = MemScratch{};
}

MemBlock mem_new(int32_t size) {
    if (error_pending()) return plain_block(LOCK_REGION, 0, 0);
    if (size < 0) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return plain_block(LOCK_REGION, 0, 0);
    }
    if (size == 0) return plain_block(LOCK_REGION, MEM_EMPTY_OFFSET, 0);
    void* memory = std::malloc(static_cast<size_t>(size));
    if (memory == nullptr) return plain_block(LOCK_REGION, 0, 0);
    MemBlock block = plain_block(LOCK_OWNS_MEMORY, mem_address(memory), size);
    lock_attach_memory(block.lock, memory);
    return block;
}

MemBlock mem_region(uint64_t offset, int64_t size) {
    const ErrorCode refused = error_pending() ? pending_error : named_range_error(offset, size);
    if (refused != 0) {
        raise_error(static_cast<int32_t>(refused));
        MemBlock block = plain_block(LOCK_REGION, 0, 0);
        block.type = 0;
        return block;
    }
    return plain_block(LOCK_REGION, offset, size);
}

MemBlock mem_of_variable(uint64_t offset, int64_t size, LockRecord* lock, int32_t type,
                         int32_t element_size) {
    const ErrorCode refused = named_range_error(offset, size);
    if (refused != 0) {
        raise_error(static_cast<int32_t>(refused));
        offset = 0;
        size = 0;
    }
    MemBlock block{offset, size, 0, 0, lock, type, element_size, MEM_NO_IMAGE};
    if (lock != nullptr) mem_set_identity(block, lock->identity);
    return block;
}

MemBlock mem_null_block() {
    MemBlock block{0, 0, 0, 0, &mem_null_lock, 0, 0, MEM_NO_IMAGE};
    mem_set_identity(block, LOCK_IDENTITY_NEVER);
    return block;
}

MemBlock mem_image(ImageHandle handle, Given handle_given) {
    if (error_pending()) return mem_null_block();
    const int32_t slot = image_slot_for_block(handle, handle_given);
    if (slot == 0) return mem_null_block();
    ImageRecord& im = *image_at(slot);
    if (im.lock_id == 0) {
        im.lock = lock_take();
        im.lock->kind = LOCK_IMAGE_PIXELS;
        im.lock_id = im.lock->identity;
    }
    const int64_t bytes =
        im.pixels == nullptr ? 0 : int64_t{im.bytes_per_pixel} * im.width * im.height;
    MemBlock block{
        mem_address(im.pixels), bytes, 0, 0, im.lock, MEM_TYPE_IMAGE + im.bytes_per_pixel,
        im.bytes_per_pixel,     -slot};
    mem_set_identity(block, im.lock_id);
    return block;
}

void mem_free(MemBlock& block) {
    if (error_pending()) return;
    if (block.lock == nullptr) {
        raise_error(ERROR_MEMORY_NOT_INITIALIZED);
        return;
    }
    if (!mem_valid(block)) {
        raise_error(ERROR_MEMORY_ALREADY_FREED);
        return;
    }
    // Only the block's own lock goes: a scope's lock ends with its scope and an image's
    // stays with the image.
    if (block.lock->kind == LOCK_REGION || block.lock->kind == LOCK_OWNS_MEMORY)
        lock_release(block.lock);
    mem_set_identity(block, LOCK_IDENTITY_NEVER);
}

int32_t mem_exists(const MemBlock& block) {
    return mem_valid(block) ? -1 : 0;
}

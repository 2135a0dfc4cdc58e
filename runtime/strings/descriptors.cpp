// Descriptor blocks and their free stack, the three string lists, and the heap growth
// behind all of them.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/strings/private/string_internals.h"

// Each of the three lists keeps an array of capacity + 1 entry slots, so count can reach capacity
// + 1 before the list is compacted or doubled.
StringList main_list;
StringList conventional_list;
StringList temporary_list;
MainPool main_pool;
uint32_t conventional_used = CONVENTIONAL_FIRST_OFFSET;

namespace {

// Descriptors come from blocks that are never returned, so a descriptor's address stays
// valid for the whole run; released ones wait on the free stack.
struct DescriptorStore {
    // The blocks array grows by exactly one pointer per added block, so its size is always
    // block_count pointers, which string_memory_bytes relies on.
    StrDesc** blocks = nullptr;
    uint32_t block_count = 0;
    uint32_t next_free = 0;  // in the newest block
    StrDesc** free_stack = nullptr;
    uint32_t free_count = 0;
    uint32_t free_capacity = 0;
};

DescriptorStore store;
// This is the test seam set by strings_seam_fail_growth. When it is nonzero, every
// string_heap_resize whose on_failure equals it raises that critical error before trying realloc.
ErrorCode failing_growth = 0;

// Marks a released descriptor, so that freeing it a second time changes nothing instead
// of putting it on the free stack twice (where two later strings would share it).
constexpr int32_t RELEASED_LENGTH = -1;

// This frees every block and both arrays and zeroes the store, so string_tables_init can run again
// without keeping earlier descriptors.
void store_release_all() {
    for (uint32_t n = 0; n < store.block_count; ++n)
        std::free(store.blocks[n]);
    std::free(store.blocks);
    std::free(store.free_stack);
    store = DescriptorStore{};
}

// The blocks array is resized before the new block is allocated. The block is zeroed and next_free
// restarts at 0 for it.
void descriptor_block_add() {
    store.blocks = static_cast<StrDesc**>(string_heap_resize(
        store.blocks, store.block_count + 1, sizeof(StrDesc*), FREE_STACK_CANNOT_GROW));
    auto* block = static_cast<StrDesc*>(string_heap_resize(
        nullptr, DESCRIPTOR_BLOCK_COUNT, sizeof(StrDesc), FREE_STACK_CANNOT_GROW));
    std::memset(static_cast<void*>(block), 0, DESCRIPTOR_BLOCK_COUNT * sizeof(StrDesc));
    store.blocks[store.block_count++] = block;
    store.next_free = 0;
}

// calloc makes every slot null, including the extra one past capacity. count is the number of
// leading slots the list treats as used.
void list_reset(StringList& list, uint32_t count, ErrorCode on_failure) {
    std::free(list.entries);
    list.capacity = STRING_LIST_FIRST_CAPACITY;
    list.entries = static_cast<StrDesc**>(
        std::calloc(static_cast<size_t>(list.capacity) + 1, sizeof(StrDesc*)));
    if (list.entries == nullptr) critical_error(on_failure);
    list.count = count;
}

// Doubles a list's capacity; the array keeps one entry more than the capacity.
void list_double(StringList& list, ErrorCode on_failure) {
    // This refuses a capacity whose double plus the extra slot would not fit in 32 bits.
    if (list.capacity > std::numeric_limits<uint32_t>::max() / 2 - 1) critical_error(on_failure);
    const uint32_t doubled = list.capacity * 2;
    list.entries = static_cast<StrDesc**>(string_heap_resize(
        list.entries, static_cast<size_t>(doubled) + 1, sizeof(StrDesc*), on_failure));
    list.capacity = doubled;
}

// Closes the holes of a list, renumbering list_index, and doubles it when at least half
// of it is live.
void string_list_compact(StringList& list, ErrorCode on_failure) {
    // For example, with capacity 8, count 9 and 3 holes, 6 entries stay live and 12 >= 8, so the
    // list doubles to 16. With 6 holes, the 3 live entries stay in 8 slots. Either way
    // entries[count] has room afterwards.
    uint32_t live = 0;
    for (uint32_t n = 0; n < list.count; ++n) {
        StrDesc* s = list.entries[n];
        if (s == STRING_LIST_HOLE) continue;
        list.entries[live] = s;
        s->list_index = live;
        ++live;
    }
    list.count = live;
    if (2ull * live >= list.capacity) list_double(list, on_failure);
}

}  // namespace

void* string_heap_resize(void* block, size_t count, size_t element_size, ErrorCode on_failure) {
    // This rejects a byte count that would overflow size_t before the multiplication.
    if (element_size != 0 && count > std::numeric_limits<size_t>::max() / element_size) {
        critical_error(on_failure);
    }
    const size_t bytes = count * element_size;
    if (failing_growth != 0 && on_failure == failing_growth) critical_error(on_failure);
    void* resized = std::realloc(block, bytes);
    if (resized == nullptr) critical_error(on_failure);
    return resized;
}

void strings_seam_fail_growth(uint32_t error) {
    failing_growth = error;
}

void string_tables_init() {
    store_release_all();
    descriptor_block_add();
    store.free_capacity = DESCRIPTOR_FREE_STACK_FIRST_CAPACITY;
    store.free_stack = static_cast<StrDesc**>(
        string_heap_resize(nullptr, store.free_capacity, sizeof(StrDesc*), FREE_STACK_CANNOT_GROW));

    list_reset(main_list, 0, MAIN_LIST_CANNOT_GROW);
    list_reset(conventional_list, 0, CONVENTIONAL_LIST_CANNOT_GROW);
    list_reset(temporary_list, 1,
               TEMPORARY_LIST_CANNOT_GROW);  // entry 0 stays zero and stops every downward walk

    std::free(main_pool.base);
    main_pool.base = static_cast<uint8_t*>(
        string_heap_resize(nullptr, MAIN_POOL_FIRST_BYTES, 1, MAIN_POOL_CANNOT_GROW));
    main_pool.size = MAIN_POOL_FIRST_BYTES;
    main_pool.used = 0;
    conventional_used = CONVENTIONAL_FIRST_OFFSET;

    shared_empty_string = nullptr;
    shared_space_string = nullptr;
    unknown_opcode_text = nullptr;
}

int64_t string_memory_bytes(MeasureBytes measure) {
    const auto list_bytes = [measure](const StringList& list) {
        return list.entries == nullptr
                   ? int64_t{0}
                   : measure(list.entries,
                             (static_cast<int64_t>(list.capacity) + 1) * int64_t{sizeof(StrDesc*)});
    };
    int64_t bytes = measure(store.blocks, store.block_count * int64_t{sizeof(StrDesc*)}) +
                    measure(store.free_stack, store.free_capacity * int64_t{sizeof(StrDesc*)}) +
                    list_bytes(main_list) + list_bytes(conventional_list) +
                    list_bytes(temporary_list) +
                    measure(main_pool.base, static_cast<int64_t>(main_pool.size));
    for (uint32_t n = 0; n < store.block_count; ++n)
        bytes += measure(store.blocks[n], DESCRIPTOR_BLOCK_COUNT * int64_t{sizeof(StrDesc)});
    return bytes;
}

StrDesc* descriptor_take() {
    StrDesc* d;
    // The most recently released descriptor is reused first. Only when the free stack is empty
    // does this take the next slot of the newest block, adding a block when that one is full.
    if (store.free_count != 0) {
        d = store.free_stack[--store.free_count];
    } else {
        if (store.next_free == DESCRIPTOR_BLOCK_COUNT) descriptor_block_add();
        d = &store.blocks[store.block_count - 1][store.next_free++];
    }
    *d = StrDesc{};
    return d;
}

void descriptor_release(StrDesc* d) {
    // The free stack doubles when full, and the check keeps the doubled capacity within 32 bits.
    if (store.free_count == store.free_capacity) {
        if (store.free_capacity > std::numeric_limits<uint32_t>::max() / 2) {
            critical_error(FREE_STACK_CANNOT_GROW);
        }
        const uint32_t doubled = store.free_capacity * 2;
        store.free_stack = static_cast<StrDesc**>(string_heap_resize(
            store.free_stack, doubled, sizeof(StrDesc*), FREE_STACK_CANNOT_GROW));
        store.free_capacity = doubled;
    }
    // descriptor_released reads this marker until descriptor_take resets the descriptor.
    d->length = RELEASED_LENGTH;
    store.free_stack[store.free_count++] = d;
}

bool descriptor_released(const StrDesc* d) {
    return d->length == RELEASED_LENGTH;
}

uint32_t descriptors_in_use() {
    // For example, with 2 blocks, next_free 5 and 3 descriptors on the free stack, one full block
    // plus 5 slots were handed out, and 3 of them are back. This needs string_tables_init to have
    // added the first block, or block_count - 1 wraps.
    const uint64_t handed_out =
        static_cast<uint64_t>(store.block_count - 1) * DESCRIPTOR_BLOCK_COUNT + store.next_free;
    return static_cast<uint32_t>(handed_out - store.free_count);
}

// The span points into the free stack array, which a later descriptor_release may move when it
// grows. It covers only the free_count entries.
std::span<StrDesc* const> descriptor_free_stack() {
    return {store.free_stack, store.free_count};
}

void string_list_append(StringList& list, StrDesc* s, ErrorCode on_failure) {
    // Compaction waits until the extra slot past capacity is used. After it, count is below half
    // the capacity or the capacity has doubled, so the write below stays in range.
    if (list.count > list.capacity) string_list_compact(list, on_failure);
    list.entries[list.count] = s;
    s->list_index = list.count;
    ++list.count;
}

void temporary_push(StrDesc* s) {
    // Holes in this list are never compacted. It only doubles, and temporary_remove trims holes
    // from its end.
    if (temporary_list.count > temporary_list.capacity) {
        list_double(temporary_list, TEMPORARY_LIST_CANNOT_GROW);
    }
    temporary_list.entries[temporary_list.count] = s;
    s->temp_index = temporary_list.count;
    s->temporary = 1;
    ++temporary_list.count;
}

void temporary_remove(StrDesc* s) {
    // For example, entries {0, a, b, c} with count 4: removing b leaves count 4 because c is last.
    // Then removing c trims both holes, and count falls to 2.
    temporary_list.entries[s->temp_index] = STRING_LIST_HOLE;
    while (temporary_list.entries[temporary_list.count - 1] == STRING_LIST_HOLE) {
        --temporary_list.count;
    }
    s->temp_index = 0;
    s->temporary = 0;
}

uint32_t temporary_mark() {
    // Strings pushed after this call get temp_index values at or above the returned count.
    return temporary_list.count;
}

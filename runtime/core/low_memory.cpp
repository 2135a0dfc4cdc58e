// LowMemory and the data segment inside it.
#include <cstring>

#include "runtime/core/memory.h"

uint8_t low_memory[LOW_MEMORY_BYTES];
DataSegment data_segment;

namespace {

uint16_t current_memory_segment = DEFAULT_MEMORY_SEGMENT;

// The top 8 bytes of the data segment are never a record, so the records start below them.
constexpr uint32_t DATA_SEGMENT_RESERVED_TOP = 8;

}  // namespace

uint16_t memory_segment() {
    return current_memory_segment;
}

void set_memory_segment(uint16_t segment) {
    current_memory_segment = segment;
}

void low_memory_init() {
    std::memset(low_memory, 0, sizeof(low_memory));
    data_segment.base = low_memory + DATA_SEGMENT_LINEAR;
    data_segment.record_top = DATA_SEGMENT_BYTES - DATA_SEGMENT_RESERVED_TOP;
    std::memset(data_segment.base + data_segment.record_top, 0, DATA_SEGMENT_RESERVED_TOP);
}

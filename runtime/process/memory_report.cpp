// The memory owners of the runtime, counted by the areas that own them.
#include "runtime/process/memory_report.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "runtime/core/memory.h"
#include "runtime/display/frames.h"
#include "runtime/platform/process.h"
#include "runtime/screen/images.h"
#include "runtime/strings/strings.h"

// Ignores the address and counts the whole block, so measuring with it gives the bytes allocated
// rather than the bytes held in memory.
int64_t all_bytes(const void* /*address*/, int64_t size) {
    return size;
}

MemoryOwners memory_owners(MeasureBytes measure) {
    MemoryOwners owners;
    const void* static_start = nullptr;
    int64_t static_size = 0;
    platform_static_data(&static_start, &static_size);
    owners.low_memory = measure(low_memory, static_cast<int64_t>(LOW_MEMORY_BYTES));
    // The emulated low memory lies inside the executable's static data, so it is subtracted here
    // to keep it from being counted twice.
    owners.fixed_tables = measure(static_start, static_size) - owners.low_memory;
    owners.string_pools = string_memory_bytes(measure);
    owners.variable_memory = variable_memory_bytes(measure) + lock_record_bytes(measure);
    owners.images = image_memory_bytes(measure);
    // The frames take no measure: the composer's count is used as it stands for both columns of
    // the report.
    owners.frames = frame_memory_bytes();
    return owners;
}

void write_memory_report_if_asked() {
    // An unset or empty variable asks for no report.
    const std::string path = platform_environment_value(MEMORY_REPORT_VARIABLE);
    if (!path.empty()) write_memory_report(path.c_str());
}

void write_memory_report(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return;
    // Each owner is measured twice, once by resident bytes and once by all bytes, giving the two
    // figures each report line carries.
    const MemoryOwners held = memory_owners(platform_resident_bytes);
    const MemoryOwners allocated = memory_owners(all_bytes);
    const struct {
        const char* name;
        int64_t held, allocated;
    } lines[] = {
        {"low_memory", held.low_memory, allocated.low_memory},
        {"fixed_tables", held.fixed_tables, allocated.fixed_tables},
        {"string_pools", held.string_pools, allocated.string_pools},
        {"variable_memory", held.variable_memory, allocated.variable_memory},
        {"images", held.images, allocated.images},
        {"frames", held.frames, allocated.frames},
    };
    // One line per owner, in the order of the table above, as name, held and allocated separated
    // by spaces.
    for (const auto& line : lines)
        std::fprintf(file, "%s %" PRId64 " %" PRId64 "\n", line.name, line.held, line.allocated);
    std::fclose(file);
}

// What the runtime's own memory is made of: the bytes each owner holds, for the memory
// benchmarks, and the report a run can be asked to write at its closing prompt.
#pragma once

#include <cstdint>

#include "runtime/core/memory.h"

// The environment variable naming the file the closing prompt writes the report to.
inline constexpr const char* MEMORY_REPORT_VARIABLE = "GRAVEWICK_MEMORY_REPORT";

struct MemoryOwners {
    int64_t low_memory = 0;       // the emulated conventional memory
    int64_t fixed_tables = 0;     // the rest of the executable's static data
    int64_t string_pools = 0;     // descriptors, string lists and the main pool
    int64_t variable_memory = 0;  // variable memory blocks and lock records
    int64_t images = 0;           // image and page tables, pixels and palettes
    int64_t frames = 0;           // the frame ring and the composers' snapshots
    int64_t total() const {
        return low_memory + fixed_tables + string_pools + variable_memory + images + frames;
    }
};

// What each owner holds now, as measure counts its blocks (the frames, counted by the
// composer as it goes, are whole: every byte of a frame is written). Called on the
// program thread, which owns all the rest.
MemoryOwners memory_owners(MeasureBytes measure);

// Every byte of a block (the other measure, the bytes held in memory, is
// platform_resident_bytes).
int64_t all_bytes(const void* address, int64_t size);

// Writes the owners to the file at path, one line each: the name, the bytes held in memory
// and the bytes allocated. Nothing is written when the file cannot be made.
void write_memory_report(const char* path);

// write_memory_report to the file the environment names, if it names one.
void write_memory_report_if_asked();

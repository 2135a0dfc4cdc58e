// What the file and connection benchmarks share: the runtime's tables and the file layer
// brought up without threads.
#pragma once

#include "runtime/core/memory.h"
#include "runtime/files/files.h"
#include "runtime/strings/strings.h"

// Emulated memory, the string tables and strings, and the file layer's numbers.
inline void files_ready() {
    low_memory_init();
    string_tables_init();
    strings_init();
    file_layer_init();
}

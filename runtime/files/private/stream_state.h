// State the stream files share.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/files/streams.h"
#include "runtime/platform/file.h"

// The stream table with its free slots, and the file-number table.
struct StreamTables {
    std::vector<FileStream> streams;
    std::vector<PlatformFile> handles;  // parallel to streams
    std::vector<int32_t> free_slots;    // a stack; the top is taken first
    // Indexed by file number - 1: the bound stream, or -1.
    std::vector<int32_t> file_numbers;
    uint64_t next_serial = 1;
};
extern StreamTables stream_tables;

// A slot for a new stream: from the free stack (zeroed) or appended; marked in use.
int32_t stream_take_slot();

// Puts the slot back on the free stack.
void stream_free_slot(int32_t stream);

// Removes file number n's binding.
void unbind_file_number(int32_t n);

// Closes every connection and host (when the network layer is there), then every open
// file number from 1 up, whatever error is pending (the end of the program and the exit
// sequence).
void close_every_file();

// The file layer's start-up table and its part in the exit sequence.
#include "runtime/files/files.h"
#include "runtime/files/printing.h"

#include <cstring>

#include "runtime/files/private/stream_state.h"

std::atomic<int32_t> shell_wait_state{0};

namespace {

// Spaces that padded file output is copied from.
char space_buffer[32];

}  // namespace

void file_layer_init() {
    std::memset(space_buffer, ' ', sizeof(space_buffer));
}

void close_all_files() {
    close_every_file();
}

void printer_page_check() {
    flush_printer_page();
}

void printer_page_flush() {
    flush_printer_page_at_exit();
}

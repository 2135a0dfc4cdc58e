// What the screen benchmarks share: the runtime's tables brought up without threads.
#pragma once

#include <cstdint>

#include "runtime/core/memory.h"
#include "runtime/display/frames.h"
#include "runtime/screen/images.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/strings.h"

// Emulated memory, strings, fonts, the image table and palettes, the start-up text
// screen and an empty frame ring; then screen mode, unless it is the start-up mode 0.
inline void screen_ready(int32_t mode = 0) {
    low_memory_init();
    string_tables_init();
    strings_init();
    font_metrics_init();
    image_table_init();
    palettes_init();
    screen_init_first_mode();
    frame_ring_clear();
    if (mode != 0) set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
}

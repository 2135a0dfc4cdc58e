// What the frame ring and the two page composers share.
#pragma once

#include <cstdint>

#include "runtime/display/frames.h"
#include "runtime/screen/images.h"

// The shape of the display page as one call of compose_frame sees it, read once at its
// start; page rebuilds, the only writers of these fields, wait for the composer.
struct PageShape {
    bool text = false;    // a text page (mode 0): cells of character and attribute
    int32_t columns = 0;  // text page: the cell grid
    int32_t rows = 0;
    int32_t font = 0;   // text page: one of the six built-in fonts
    int32_t width = 0;  // pixel page: its size
    int32_t height = 0;
    int32_t bits_per_pixel = 0;
    int32_t frame_width = 0;  // the frame the page composes into
    int32_t frame_height = 0;
};

// Takes slot ring_newest + 1 for a width x height frame, recycling the buffer of the oldest
// consumed slot of the same size; ends the process with EXIT_BROKEN_FRAME_RING when the
// slot still holds a buffer. Returns the slot number; *held_generation is the generation of
// the frame the buffer still holds, 0 for a new buffer.
int32_t frame_ring_take_slot(int32_t width, int32_t height, uint64_t* held_generation);

// The generation the next published frame gets; generations count from 1.
uint64_t frame_ring_next_generation();

// The generation of the frame in slot (0 for none).
uint64_t frame_ring_generation(int32_t slot);

// Publishes slot: it becomes ring_newest (and ring_oldest when the ring was empty) and
// previous_frame_valid is set.
void frame_ring_publish(int32_t slot);

// Marks rows first to last (inclusive) of a frame height rows high as changed by the frame
// of generation; called before that frame is published.
void frame_ring_mark_rows_changed(int32_t first, int32_t last, int32_t height, uint64_t generation);

// Composes a text page: publishes a frame when a cell, the palette, the blink phase or the
// cursor cell changed, drawing only the cells that need it.
void compose_text_page(const ImageRecord& page, const PageShape& shape);

// Composes a pixel page: 32-bit pages always, indexed pages when their bytes or palette
// changed (mode 10's pseudo-colours first rewritten from the clock).
void compose_pixel_page(ImageRecord& page, const PageShape& shape);

// Bytes of what each composer keeps between frames (composer only).
int64_t compose_text_bytes();
int64_t compose_pixels_bytes();

// Forget everything the composers remember about earlier frames.
void compose_text_reset();
void compose_pixels_reset();

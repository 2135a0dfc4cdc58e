// plasma: a moving colour plasma drawn on a 320 x 200 32-bit picture through a memory
// block over its pixels, shown twice as large on a 640 x 400 screen until a key is pressed.
#pragma once

#include <cstdint>

#include "runtime/memblocks/memblocks.h"

// The program's variables, in variable memory.
struct PlasmaVariables {
    int32_t* screen_image;  // the 640 x 400 32-bit screen
    int32_t* effect;        // the 320 x 200 picture the plasma is drawn on
    MemBlock* pixels;       // the picture's pixels
    MemBlock* shown;        // the screen's pixels
    MemBlock* colours;      // 256 colours, 4 bytes each
    MemBlock* waves;        // 256 heights of one sine wave, 0 to 255
    int32_t* i;
    int32_t* t;  // the frame number
    int32_t* x;
    int32_t* y;
    int32_t* v;
    int32_t* row_wave;  // the part of the plasma that is the same along a row
    uint64_t* row;      // where the current row starts
    uint64_t* target;
    uint64_t* pair;  // two picture pixels
};

// The main routine.
void plasma_main(int32_t argument);

// Lines 1 to 19: the screen, the picture, its blocks and the two tables. Returns the
// program's variables.
PlasmaVariables& plasma_start(uint32_t mark);

// Lines 22 to 39: one frame of the plasma for frame number *t, drawn on the picture and
// doubled onto the screen.
void plasma_draw_frame(PlasmaVariables& p, uint32_t mark);

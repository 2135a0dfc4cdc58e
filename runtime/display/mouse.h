// The mouse intake: the window's mouse events as the program sees them.
#pragma once

#include <cstdint>

// A button went down at window position (x, y): 0 left, 1 middle, 2 right, 4 and 5 the
// wheel.
void mouse_button_down(int32_t button, int32_t x, int32_t y);

// A button went up at window position (x, y).
void mouse_button_up(int32_t button, int32_t x, int32_t y);

// The pointer moved to window position (x, y).
void mouse_move(int32_t x, int32_t y);

// The mouse reported relative motion (dx, dy), wherever the pointer is.
void mouse_raw_motion(int32_t dx, int32_t dy);

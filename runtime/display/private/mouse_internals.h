// What the mouse intake, its queries and the device record share.
#pragma once

#include <cstdint>

#include "runtime/display/mouse.h"

// The program's current state, the entry at mouse_read.
MouseState mouse_current_state();

// Device events of the intake (window thread, only while the record exists): button 1 to
// 3 pressed or released, or a wheel notch 4 or 5 (presses only).
void mouse_device_record_button(int32_t button, bool pressed);

// Device events of a pointer move to window position (x, y).
void mouse_device_record_move(int32_t x, int32_t y);

// The mouse intake.
#include "runtime/display/mouse.h"

// FIXME: the mouse state queue arrives with mouse input; until then the window's mouse
// events end here.
void mouse_button_down(int32_t /*button*/, int32_t /*x*/, int32_t /*y*/) {}
void mouse_button_up(int32_t /*button*/, int32_t /*x*/, int32_t /*y*/) {}
void mouse_move(int32_t /*x*/, int32_t /*y*/) {}
void mouse_raw_motion(int32_t /*dx*/, int32_t /*dy*/) {}

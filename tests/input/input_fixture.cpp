/*
 * Brings the keyboard up over the strings, and reset_input_state repeats that after a core reset.
 */
#include "tests/input/input_fixture.h"

#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "tests/strings/strings_fixture.h"

void input_start_up() {
    strings_start_up();
    keyboard_intake_init();
    keyboard_buffer_init();
}

void reset_input_state() {
    reset_core_state();
    input_start_up();
}

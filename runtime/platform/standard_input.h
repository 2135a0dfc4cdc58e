// The process's standard input, read a byte at a time without ever blocking for long, so
// that a reader on the program thread still notices the exit sequence.
#pragma once

#include <cstdint>

// What platform_read_input_byte gives when no byte came.
inline constexpr int32_t INPUT_NO_BYTE = -1;

// The next byte of standard input (0 to 255), or INPUT_NO_BYTE when none arrived within
// wait_ms milliseconds or the input has ended (then after sleeping wait_ms).
int32_t platform_read_input_byte(int32_t wait_ms);

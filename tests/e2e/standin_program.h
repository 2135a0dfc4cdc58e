// A short stand-in program for the runtime's own tests: it prints its name, reaches two
// run-time errors and ends with the end statement.
#pragma once

#include <cstdint>

// A few numbered statements that reach run-time errors and the end statement.
void standin_main(int32_t argument);

// The processor's floating-point settings and its arithmetic faults.
#pragma once

#include <atomic>
#include <cstdint>

// Makes floating-point intermediates of the calling thread use the full extended format.
void platform_select_extended_precision();

// From now on an arithmetic instruction that traps (an integer division by zero) sets
// *fault to 1, wakes every sleeper on the wake word and holds the faulting thread for
// good: it cannot go on past the instruction, and a signal is no place to report it from,
// so another thread must see the flag and end the process.
void platform_trap_arithmetic_faults(std::atomic<int32_t>* fault);

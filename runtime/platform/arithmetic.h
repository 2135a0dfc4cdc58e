// The processor's floating-point settings and its arithmetic faults.
#pragma once

// Makes floating-point intermediates of the calling thread use the full extended format.
void platform_select_extended_precision();

// Calls handler on the faulting thread when an arithmetic instruction traps (an integer
// division by zero); handler must not return.
void platform_on_arithmetic_fault(void (*handler)());

// Support for translated program code: statement ends, conditions, the subroutine return
// stack and array element access. Routine frames, which also save the strings' temporary
// mark, sit above the strings in the process layer.
//
// A translated routine is a run of numbered statements. After each one it calls
// statement_end with the statement's source line; a condition counts as satisfied when it
// holds or when evaluating it left an error pending (the error is then reported at the
// checkpoint of the condition's line); a subroutine call pushes the number of its return
// point on the return stack and jumps to its label, and a return pops it.
#pragma once

#include <cstdint>

#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/memory.h"

// True when value holds or the statement that computed it left an error pending.
inline bool condition(bool value) {
    return value || error_pending();
}

// ---------------------------------------------------------------------------------------
// The arithmetic settings a main routine makes at its first entry.
// ---------------------------------------------------------------------------------------

// Selects full extended precision for the program thread's floating-point intermediates.
void select_extended_precision();

// Makes an arithmetic fault (an integer division by zero) critical error 11: the faulting
// thread stops and the housekeeping thread shows the box and ends the process.
void install_arithmetic_fault_handler();

// ---------------------------------------------------------------------------------------
// The subroutine return stack, one for the program.
// ---------------------------------------------------------------------------------------
inline constexpr int32_t RETURN_STACK_FIRST_CAPACITY = 16384;

// Empties the return stack and gives it its first capacity.
void return_stack_init();

// Pushes a return point; the stack doubles when full (critical 256 when it cannot).
void return_stack_push(int32_t return_point);

// Pops the newest return point; with an empty stack raises error 3 and returns 0.
int32_t return_stack_pop();

// The number of return points on the stack.
int32_t return_stack_depth();

// ---------------------------------------------------------------------------------------
// Arrays in variable memory.
// ---------------------------------------------------------------------------------------
struct ArrayDescriptor {
    uint8_t* elements;  // element storage, also in variable memory
    int32_t lower_bound;
    int32_t count;
    LockRecord* lock;  // kind LOCK_ARRAY
};

// Creates an array of count elements of element_size bytes, zeroed, with lower bound
// lower_bound and its own lock record; descriptor and elements live in variable memory.
// A count below 0 raises error 9 and makes an empty array.
ArrayDescriptor* array_new(int32_t lower_bound, int32_t count, int32_t element_size);

// The element number (from 0) that index names: index rounded to the nearest integer
// (halves to even) minus the lower bound. An index outside the array raises error 9 and
// names element 0.
int32_t array_element(const ArrayDescriptor& array, double index);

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
#include <span>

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
//
// An array has 1 to ARRAY_MAX_DIMENSIONS dimensions, each with its own lower bound and
// element count. Its elements lie one after another with the first index varying fastest:
// a(3 TO 4, 0 TO 1) holds a(3, 0), a(4, 0), a(3, 1), a(4, 1) in that order, so the
// elements from any one onwards run along the first dimension and then on to the next
// value of the second, as programs that hand an element to a block statement expect.
// ---------------------------------------------------------------------------------------
inline constexpr int32_t ARRAY_MAX_DIMENSIONS = 60;

// One dimension of an array: its lowest index and its number of indexes.
struct ArrayDimension {
    int32_t lower_bound;
    int32_t count;
};

// The descriptor holds the first dimension itself, in lower_bound and count; the
// ArrayDimension records of dimensions 2 onwards follow it directly in variable memory.
// A one-dimensional array's descriptor is thus no larger than this struct.
struct ArrayDescriptor {
    uint8_t* elements;  // element storage, also in variable memory
    LockRecord* lock;   // kind LOCK_ARRAY
    int32_t element_size_bytes;
    int32_t dimension_count;  // 0 only for an array whose dimensions were refused
    int32_t element_count;    // the product of every dimension's count
    int32_t lower_bound;      // of the first dimension
    int32_t count;            // of the first dimension
};

// Creates an array with the given dimensions (the first varying fastest) of element_size
// bytes each, zeroed, with its own lock record; descriptor and elements live in variable
// memory. A count below 0 raises error 9 and makes that dimension empty; no dimensions,
// or more than ARRAY_MAX_DIMENSIONS, raise error 9 and make an array of none. Storage of
// more than 2^31 - 1 bytes, or an element size below 1, is critical error 504, found
// before anything is allocated.
ArrayDescriptor* array_new(std::span<const ArrayDimension> dimensions, int32_t element_size);

// The one-dimensional form: count elements from index lower_bound.
ArrayDescriptor* array_new(int32_t lower_bound, int32_t count, int32_t element_size);

// Dimension d of array, counted from 1 up to its dimension_count.
ArrayDimension array_dimension(const ArrayDescriptor& array, int32_t dimension);

// The element number (from 0, in storage order) that one index per dimension names: each
// index rounded to the nearest integer (halves to even) and checked against its own
// dimension. An index outside its dimension, or a number of indexes other than the array's
// dimension count, raises error 9 and names element 0.
int32_t array_element(const ArrayDescriptor& array, std::span<const double> indexes);

// The element number that index names in a one-dimensional array, as above.
int32_t array_element(const ArrayDescriptor& array, double index);

// Where an element's bytes start, and how many bytes lie from there to the array's end.
struct ArrayElementBytes {
    uint8_t* address;
    int32_t bytes_to_end;
};

// The address of element (a number from array_element) and the bytes from it to the end
// of the array's storage, the room a block statement may use; an element number outside
// the array gives the storage's start and 0 bytes.
ArrayElementBytes array_element_bytes(const ArrayDescriptor& array, int32_t element);

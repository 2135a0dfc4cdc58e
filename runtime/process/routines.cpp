// Routine frames of translated code.
#include "runtime/process/routines.h"

#include "runtime/strings/strings.h"

// The braces fill the fields in declaration order, and the lock just taken is marked as a routine
// scope.
RoutineFrame routine_enter() {
    RoutineFrame frame{temporary_mark(), variable_memory.top, data_segment.record_top, lock_take(),
                       lock_array_mark()};
    frame.scope->kind = LOCK_ROUTINE;
    return frame;
}

// Undoes entry in reverse: array locks first, then the scope lock, then the two tops.
void routine_exit(const RoutineFrame& frame) {
    lock_release_arrays_since(frame.array_mark);
    lock_release(frame.scope);
    variable_top_restore(frame.variable_top);
    data_segment.record_top = frame.record_top;
}

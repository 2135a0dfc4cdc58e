// Routine frames: what a translated routine saves at entry and restores at exit.
//
// A routine saves the temporary mark of the strings, the variable-memory top and the data
// segment's record top at entry, and takes a scope lock whose identity names this
// activation; at exit it gives the variable memory and the records back, and releases the
// locks of the arrays it made, whose storage goes back with that memory. Its statement
// cleanups free only the temporaries above the mark it saved.
#pragma once

#include <cstdint>

#include "runtime/core/memory.h"

struct RoutineFrame {
    uint32_t temporary_mark = 0;  // statement cleanups free the temporaries above it
    uint8_t* variable_top = nullptr;
    uint32_t record_top = 0;
    LockRecord* scope = nullptr;  // kind LOCK_ROUTINE, the identity of this activation
    int32_t array_mark = 0;       // the arrays made before this activation keep their locks
};

// Saves the temporary mark, the variable-memory top and the data segment's record top and
// takes the routine's scope lock, at routine entry.
RoutineFrame routine_enter();

// Releases the scope lock and the locks of the arrays the activation made, and restores
// the variable-memory top and record top, at routine exit. Temporaries above the mark
// stay: a string function's result is one of them, and the caller's statement cleanup
// frees it.
void routine_exit(const RoutineFrame& frame);

// The argument conventions of statement operations.
//
// An optional argument the program left out is not a value of its own: a statement that
// takes one optional argument gets a Given beside the value, and one that takes several
// gets a presence mask (1 for the first optional argument, 2 for the second, 4, 8, ...).
// A value whose argument was left out is ignored.
#pragma once

// Whether an optional argument of a statement was written.
enum Given : bool { OMITTED = false, GIVEN = true };

// The statement forms every example program's translated routines are built from: string
// literals, the print statement's text items and line end, a prompted line typed into a
// string variable, and the end of a statement.
//
// Each routine owns a temporary mark; a statement ends by freeing the temporaries above it
// and then taking the checkpoint with its line number. The game has forms of the same names
// for its own routines, and the tests link both, so these live in a namespace of their own.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/strings/strings.h"

namespace examples {

// A read-only temporary over text: a string literal of the program.
StrDesc* literal(std::string_view text);

// One text item of a print statement, fitted on the line: print text; Nothing is printed
// while an error is pending.
void print_item(StrDesc* text);

// The line end that closes a print statement: the empty string printed with a line end.
void print_line_end();

// The prompt, then one line typed into the string variable, the line ended after it.
void input_text(std::string_view prompt, StrDesc* variable);

// Frees the statement's temporaries and takes the checkpoint of its line.
void end_statement(uint32_t mark, int32_t line);

}  // namespace examples

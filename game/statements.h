// The statement forms the game's translated routines are built from: printing a text item
// the way the print statement does, ending a statement, testing a condition, and the two
// key loops that recur on every screen that waits.
//
// Each routine owns a temporary mark; a statement ends by freeing the temporaries above it
// and then taking the checkpoint with its line number.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/core/program.h"
#include "runtime/strings/strings.h"

// A read-only temporary over text: a string literal of the program.
inline StrDesc* literal(std::string_view text) {
    return string_from_literal(text.data(), static_cast<int32_t>(text.size()));
}

// One text item of a print statement without a line end: a new string gets the text
// (consumed when temporary), then, unless an error is pending, is fitted on the line and
// printed, and is freed.
void print_item(StrDesc* text);

// The line end that closes a print statement: the empty string printed with a line end.
void print_line_end();

// print "text";
inline void print_text(std::string_view text) {
    print_item(literal(text));
}

// print "text"
inline void print_line(std::string_view text) {
    print_text(text);
    print_line_end();
}

// Frees the statement's temporaries and takes the checkpoint of its line.
inline void end_statement(uint32_t mark, int32_t line) {
    free_temporaries(mark, 0);
    statement_end(line);
}

// Whether a condition computed from strings holds: its temporaries are freed first, and an
// error left pending by its evaluation counts as satisfied, so that the checkpoint of the
// condition's line reports it.
inline bool holds(uint32_t mark, int32_t truth_value) {
    return condition(free_temporaries(mark, truth_value) != 0);
}

// Wait for a key: reads the keyboard until a key comes. The loop's end test takes no
// checkpoint while it fails; the caller ends the statement once it holds.
void wait_for_a_key(uint32_t mark);

// Empty the keyboard: reads the keyboard until it gives nothing. As wait_for_a_key, the
// caller ends the statement.
void empty_the_keyboard(uint32_t mark);

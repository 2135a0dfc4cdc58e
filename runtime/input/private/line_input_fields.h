// What the line editor's files share: the split of a line into fields, the rules a field
// must keep for its variable, and storing into and clearing variables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/input/line_input.h"

// Whether commas and quotes split the line, or the line is one string.
enum class LineSplit { FIELDS, WHOLE_LINE };

// Splits line into fields (the last one being typed); false when the line can never be
// completed: a comma beyond the last variable, or text after a closing quote.
bool split_line(std::string_view line, int32_t variable_count, LineSplit split,
                std::vector<std::string>& fields);

// Whether field is acceptable for variable as it is being typed; an acceptable field is
// stored into the variable at once.
bool accept_field(std::string_view field, const InputVariable& variable);

// Whether a type word names a variable the editor can store: a string, an integer of 8,
// 16, 32 or 64 bits, a float of 32, 64 or 256 bits, or a bit field of 1 to 64 bits.
bool input_type_word_valid(uint32_t type_word);

// Empties a string variable (a fixed-length one becomes spaces) and zeroes any other
// variable's bytes; a bit field is left alone.
void clear_input_variable(const InputVariable& variable);

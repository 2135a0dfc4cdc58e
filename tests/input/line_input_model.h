// A model of what the line editor may show and store, written apart from the editor: the
// forms a typed field may take for each variable type (regular expressions), and the value
// an independent parse of the shown text gives, compared with what the variable holds.
// Shared by the property test and the fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Checks a line of one variable as the screen shows it against the variable's storage (a
// StrDesc for strings, the value's bytes otherwise): the line must be a form its type
// accepts, and the variable must hold what parsing the line gives. Returns an empty text
// when both hold, else what is wrong.
std::string check_typed_line(uint32_t type_word, std::string_view shown, const void* storage);

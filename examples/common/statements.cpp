/*
 * Implements the shared statement forms on the runtime: literal wraps program text without copying
 * it into a variable, input_text prints its prompt through print_item and then reads one whole
 * line into the given string variable, and end_statement frees a routine's temporaries before its
 * line checkpoint.
 */
#include "examples/common/statements.h"

#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/program.h"
#include "runtime/input/line_input.h"
#include "runtime/screen/text_output.h"

namespace {

constexpr uint32_t STRING_VARIABLE = INPUT_STRING;
constexpr int32_t END_THE_LINE = 1;

}  // namespace

namespace examples {

StrDesc* literal(std::string_view text) {
    return string_from_literal(text.data(), static_cast<int32_t>(text.size()));
}

void print_item(StrDesc* text) {
    if (error_pending()) return;
    print_fit_check(text);
    print_string(text, WITHOUT_LINE_END);
}

void print_line_end() {
    print_string(shared_empty_string, WITH_LINE_END);
}

void input_text(std::string_view prompt, StrDesc* variable) {
    print_item(literal(prompt));
    input_variable_set(1, variable, STRING_VARIABLE);
    input_line(1, END_THE_LINE);
}

void end_statement(uint32_t mark, int32_t line) {
    free_temporaries(mark, 0);
    statement_end(line);
}

}  // namespace examples

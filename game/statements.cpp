/*
 * Implements the print and key-loop statement forms declared in statements.h; the key loops read
 * the keyboard through holds, which frees the caller's temporaries before each test.
 */
#include "game/statements.h"

#include "runtime/input/keyboard_buffer.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/string_functions.h"

void print_item(StrDesc* text) {
    StrDesc* item = string_assign(string_new(0, NOT_TEMPORARY), text);
    if (!error_pending()) {
        print_fit_check(item);
        print_string(item, WITHOUT_LINE_END);
    }
    // Freed even after an error: the item belongs to this statement alone.
    string_free(item);
}

void print_line_end() {
    print_string(shared_empty_string, WITH_LINE_END);
}

void wait_for_a_key(uint32_t mark) {
    // An error left pending by the read counts as satisfied, so the loop ends then rather than
    // spinning.
    while (!holds(mark, string_not_equal(read_key(), literal("")))) {
    }
}

void empty_the_keyboard(uint32_t mark) {
    while (!holds(mark, string_equal(read_key(), literal("")))) {
    }
}

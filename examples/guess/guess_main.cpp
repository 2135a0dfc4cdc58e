// The main routine of guess: the title (lines 1 to 7), the seed and the secret number (8
// to 10), the guesses (12 to 19), the player's name (21 to 23) and the end (24).
#include <cmath>
#include <string_view>

#include "examples/common/statements.h"
#include "examples/guess/guess.h"
#include "runtime/core/checkpoint.h"
#include "runtime/core/memory.h"
#include "runtime/core/program.h"
#include "runtime/input/line_input.h"
#include "runtime/input/random_seed.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/random.h"
#include "runtime/strings/strings.h"

using namespace examples;

namespace {

constexpr uint32_t INTEGER_VARIABLE = 16;
constexpr uint32_t STRING_VARIABLE = INPUT_STRING;
// The seed prompt asks when randomize_seed is given no seed.
constexpr int32_t SEED_FROM_PROMPT = 0;
constexpr int32_t END_THE_LINE = 1;

// The routine's variables, made at its entry.
struct GuessVariables {
    int16_t* secret;
    int16_t* guess;
    int16_t* tries;
    StrDesc* player;
};

// A number item as the print statement writes it: its sign position, digits, one space.
void print_number(int16_t value) {
    print_item(string_concat(number_to_text_int16(value), literal(" ")));
}

}  // namespace

void guess_main(int32_t /*argument*/) {
    routine_enter();
    const uint32_t mark = temporary_mark();
    GuessVariables v{variable_new<int16_t>(), variable_new<int16_t>(), variable_new<int16_t>(),
                     string_new(0, NOT_TEMPORARY)};
    const auto end = [mark](int32_t line) { end_statement(mark, line); };

    // ---- The title ----------------------------------------------------------------------
    end(1);  // ' guess: think of a number, let the player find it
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(2);
    set_color(14, 1, 0, COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
    end(3);
    clear_screen(0, 0, 0);
    end(4);
    print_item(literal("Guess the number"));
    print_line_end();
    end(5);
    print_item(literal("I am thinking of a number from 1 to 100."));
    print_line_end();
    end(6);
    print_line_end();
    end(7);

    // ---- The seed and the secret number -------------------------------------------------
    randomize_seed(0, SEED_FROM_PROMPT);
    end(8);
    *v.secret = static_cast<int16_t>(std::floor(random_next(1, OMITTED) * 100.0f) + 1);
    end(9);
    *v.tries = 0;
    end(10);
    print_line_end();
    end(11);

    // ---- The guesses --------------------------------------------------------------------
ask:
    statement_end(12);
    print_item(literal("Your guess? "));
    input_variable_set(1, v.guess, INTEGER_VARIABLE);
    input_line(1, END_THE_LINE);
    end(13);
    if (condition(*v.guess < 1 || *v.guess > 100)) {
        statement_end(14);
        print_item(literal("From 1 to 100, please."));
        print_line_end();
        end(14);
        goto ask;
    }
    end(14);
    *v.tries = static_cast<int16_t>(*v.tries + 1);
    end(15);
    if (condition(*v.guess < *v.secret)) {
        statement_end(16);
        print_item(literal("Higher."));
        print_line_end();
        end(16);
        goto ask;
    }
    end(16);
    if (condition(*v.guess > *v.secret)) {
        statement_end(17);
        print_item(literal("Lower."));
        print_line_end();
        end(17);
        goto ask;
    }
    end(17);
    print_item(literal("Right! It was"));
    print_number(*v.secret);
    print_item(literal("and you needed"));
    print_number(*v.tries);
    print_item(literal("tries."));
    print_line_end();
    end(18);
    print_line_end();
    end(19);

    // ---- The player's name --------------------------------------------------------------
    print_item(literal("What is your name? "));
    input_variable_set(1, v.player, STRING_VARIABLE);
    input_line(1, END_THE_LINE);
    end(21);
    print_item(literal("Well guessed, "));
    print_item(v.player);
    print_item(literal("!"));
    print_line_end();
    end(22);
    end(23);  // ' the end statement asks for a key before the window closes
    end_program();
}

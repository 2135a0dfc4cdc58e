// read_command (lines 253 to 297): the player types a command where the prompt ended while
// the countdown runs in row 2. Each pass of the typing loop restores the screen saved at
// entry, draws the typed text and the time left on it, and shows the result as one frame,
// at most thirty times a second. The time-out ending (289 to 296) is part of this routine.
#include <cmath>

#include "game/game.h"
#include "game/statements.h"
#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/time_of_day.h"

namespace {

// A single as the integer argument of a statement: rounded to the nearest, halves to even.
int32_t to_integer(float value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

// The variables of one activation, made in variable memory at entry.
struct ReadCommandVariables {
    float* start_column;
    float* start_row;
    float* key;
    long double* remaining;
    float* minutes_left;
    float* seconds_left;
};

}  // namespace

StrDesc* read_command() {
    const RoutineFrame frame = routine_enter();
    const uint32_t mark = frame.temporary_mark;
    StrDesc* result = string_new(0, NOT_TEMPORARY);
    const ReadCommandVariables v{variable_new<float>(), variable_new<float>(),
                                 variable_new<float>(), variable_new<long double>(),
                                 variable_new<float>(), variable_new<float>()};
    StrDesc* discard = string_new(0, NOT_TEMPORARY);
    StrDesc* typed = string_new(0, NOT_TEMPORARY);
    const auto end = [mark](int32_t line) { end_statement(mark, line); };

    *v.start_column = static_cast<float>(cursor_column());
    end(254);
    *v.start_row = static_cast<float>(cursor_line());
    end(255);
    end(256);
    copy_page(0, 1);
    end(257);

    // Empty the key-hit queue and the keyboard buffer, two keys at a time.
emptying:
    statement_end(259);
    *v.key = static_cast<float>(read_key_hit());
    end(260);
    string_assign(discard, read_key());
    end(261);
    if (!holds(mark, (*v.key == 0 ? -1 : 0) & string_equal(read_key(), literal("")))) goto emptying;
    statement_end(262);

typing:
    statement_end(264);
    limit_rate(30);
    end(265);
    copy_page(1, 0);
    end(266);
    locate(to_integer(*v.start_row), to_integer(*v.start_column), 0, 0, 0,
           LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
    end(267);
    print_item(typed);
    print_line_end();
    end(267);
    *v.key = static_cast<float>(read_key_hit());
    end(269);
    end(270);
    if (condition(*v.key == 8)) {
        statement_end(271);
        string_assign(typed, string_left(typed, string_length(typed) - 1));
        end(272);
    } else if (condition((*v.key >= 65 && *v.key <= 90) || (*v.key >= 97 && *v.key <= 122) ||
                         *v.key == 32)) {
        statement_end(273);
        string_assign(typed, string_to_upper(string_concat(typed, string_chr(to_integer(*v.key)))));
        end(274);
    }
    *v.remaining = *game_variables->deadline - timer_seconds(0.001, GIVEN);
    end(277);
    // Whole minutes of the truncated seconds, so that 59.7 seconds left still reads 0.
    *v.minutes_left = static_cast<float>(static_cast<int64_t>(std::trunc(*v.remaining)) / 60);
    end(278);
    *v.seconds_left =
        static_cast<float>(*v.remaining - 60 * static_cast<long double>(*v.minutes_left));
    end(279);
    locate(2, 32, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
    end(280);
    {
        PrintUsingStatement countdown = print_using_begin(literal(" ###:##.###"));
        print_using_next(countdown, *v.minutes_left);
        print_using_next(countdown, *v.seconds_left);
        print_using_print(countdown);
        print_using_end(countdown);
    }
    end(280);
    if (condition(*v.remaining <= 0)) {
        statement_end(281);
        goto time_out;
    }
    display_now();
    end(282);
    if (!condition(*v.key == 13)) goto typing;
    statement_end(284);

    string_assign(result, typed);
    end(285);
    auto_display_on();
    end(286);
    routine_exit(frame);
    string_free(discard);
    string_free(typed);
    return string_make_temporary(result);

    // ---- The time-out ending ------------------------------------------------------------
time_out:
    statement_end(289);
    clear_screen(0, 0, 0);
    end(290);
    print_line("You can't leave your wife in her state.");
    end(291);
    print_line("The food is running out, and the water was cut off days ago.");
    end(292);
    print_line("You cannot leave her behind, and you cannot stay here alone,");
    end(293);
    print_line("so you go to her and, after all, take her hand.");
    end(294);
    display_now();
    end(295);
    end_program();  // line 296
}

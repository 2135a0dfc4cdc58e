// pinwheel_main: the flower (lines 10 to 120), the bee saved as a block (200 to 230), the
// first frame (300 to 320), the flight (400 to 480), then the end statement (500).
//
// The petal strings live in the data segment, as the turtle statement's X command reaches
// them through their length/offset records: each is made a conventional string, and the
// three-byte reference to it (type 3, then the record's offset) is built as the classic
// variable-pointer text would be. The bee is drawn on the background's black, saved, and
// then XORed off: XOR with the block twice leaves the flower as it was, so the flight
// needs no copy of what lies beneath.
#include <string_view>

#include "examples/common/statements.h"
#include "examples/pinwheel/pinwheel.h"
#include "runtime/core/program.h"
#include "runtime/display/frames.h"
#include "runtime/graphics/graphics.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

namespace {

constexpr int32_t FOREGROUND_AND_BACKGROUND = COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN;
constexpr int32_t ROW_AND_COLUMN = LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN;
constexpr int32_t LINE_FROM_TO = LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN;

// The bee: 34 x 20 pixels, saved from the page's top left corner.
constexpr int32_t BEE_WIDTH = 34;
constexpr int32_t BEE_HEIGHT = 20;
// The row it flies along, across the petals.
constexpr float BEE_Y = 196;
// An integer array of 2-byte elements large enough for the bee's block at 4 bits a pixel.
constexpr int32_t BEE_ELEMENTS = (4 + 4 * BEE_HEIGHT * ((BEE_WIDTH + 7) / 8)) / 2;

using examples::literal;

// print "text"; on the current line.
void print_text(std::string_view text) {
    StrDesc* item = string_assign(string_new(0, NOT_TEMPORARY), literal(text));
    if (!error_pending()) {
        print_fit_check(item);
        print_string(item, WITHOUT_LINE_END);
    }
    string_free(item);
}

// The reference text X takes for a string variable: type 3 and its record's offset.
StrDesc* string_reference(const StrDesc* s) {
    return string_concat(string_chr(3), string_concat(string_chr(s->record_offset & 0xFF),
                                                      string_chr(s->record_offset >> 8)));
}

struct PinwheelVariables {
    StrDesc* petal_red;  // conventional strings the figure runs through X
    StrDesc* petal_gold;
    StrDesc* figure;
    int32_t* i;
    int32_t* x;  // the bee's left edge
    ArrayDescriptor* bee;
};

}  // namespace

void pinwheel_main(int32_t /*argument*/) {
    const RoutineFrame frame = routine_enter();
    const uint32_t mark = frame.temporary_mark;
    PinwheelVariables v{string_new_conventional(0, NOT_TEMPORARY),
                        string_new_conventional(0, NOT_TEMPORARY),
                        string_new(0, NOT_TEMPORARY),
                        variable_new<int32_t>(),
                        variable_new<int32_t>(),
                        array_new(0, BEE_ELEMENTS, 2)};
    const auto end = [mark](int32_t line) {
        free_temporaries(mark, 0);
        statement_end(line);
    };
    const auto key_waiting = [mark] {
        return condition(free_temporaries(mark, string_not_equal(read_key(), literal(""))) != 0);
    };
    const auto caption = [&](std::string_view text, int32_t line) {
        locate(1, 3, 0, 0, 0, ROW_AND_COLUMN);
        end(line);
        print_text(text);
        end(line + 5);
    };

    // ---- The flower ---------------------------------------------------------------------
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(10);
    set_color(15, 0, 0, FOREGROUND_AND_BACKGROUND);
    end(20);
    clear_screen(0, 0, 0);
    end(30);
    draw_line(0, 400, 639, 479, 2, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);  // the meadow
    end(40);
    // A petal points along the pen's right: a closed outline in yellow, flooded from inside,
    // the pen back at the centre.
    string_assign(v.petal_red, literal("C14 E3 R10 F3 G3 L10 H3 BR8 P4,14 BL8"));
    end(50);
    string_assign(v.petal_gold, literal("C14 E3 R10 F3 G3 L10 H3 BR8 P6,14 BL8"));
    end(60);
    // The stem and two leaves, then eight petals turned 45 degrees apart and four times as
    // large, each run through X.
    string_assign(v.figure, literal("BM320,230 S4 C10 D170 BU60 NE30 BU20 NH24 BU90 S16"));
    end(70);
    for (*v.i = 0; *v.i <= 7; *v.i += 1) {
        end(80);
        string_assign(
            v.figure,
            string_concat(
                v.figure,
                string_concat(
                    literal("TA"),
                    string_concat(number_to_text_int32(*v.i * 45),
                                  string_concat(literal("X"),
                                                string_reference(*v.i % 2 == 0 ? v.petal_red
                                                                               : v.petal_gold))))));
        end(90);
    }
    end(100);
    draw_commands(v.figure);
    end(110);
    // The heart of the flower: an octagon of short moves in white, filled over the petals'
    // inner ends.
    draw_commands(literal("TA0 S4 C15 BM314,215 R12 F8 D12 G8 L12 H8 U12 E8 BM320,230 P14,15"));
    end(120);

    // ---- The bee, saved as a block ----------------------------------------------------
    draw_commands(
        literal("TA0 S8 BM3,11 C14 E3 R8 F3 G3 L8 H3 BR4 P14,14 BM15,6 C0 D5 BM20,6 D5 "
                "BM11,5 C11 E2 R3 F2 BM28,9 C15 R0 BM3,11 C6 L1"));
    end(200);
    get_block(0, 0, BEE_WIDTH - 1, BEE_HEIGHT - 1, array_element_bytes(*v.bee, 0), 0, 0);
    end(210);
    put_block(0, 0, array_element_bytes(*v.bee, 0), PUT_XOR, 0, 0);  // off the page again
    end(220);
    *v.x = 20;
    end(230);

    // ---- The first frame -----------------------------------------------------------------
    put_block(static_cast<float>(*v.x), BEE_Y, array_element_bytes(*v.bee, 0), PUT_XOR, 0, 0);
    end(300);
    caption(PINWHEEL_CAPTION, 310);
    while (!key_waiting()) {
    }
    end(320);

    // ---- The flight --------------------------------------------------------------------
    caption(PINWHEEL_FLYING_CAPTION, 400);
    // Blank the rest of the longer first caption.
    print_text("             ");
    end(410);
    do {
        display_now();
        end(420);
        limit_rate(30);
        end(430);
        put_block(static_cast<float>(*v.x), BEE_Y, array_element_bytes(*v.bee, 0), PUT_XOR, 0, 0);
        end(440);
        *v.x += 3;
        end(450);
        if (condition(*v.x > 640 - BEE_WIDTH)) *v.x = 0;
        end(460);
        put_block(static_cast<float>(*v.x), BEE_Y, array_element_bytes(*v.bee, 0), PUT_XOR, 0, 0);
        end(470);
    } while (!key_waiting());
    end(480);
    auto_display_on();
    end(490);
    end_program();  // line 500
}

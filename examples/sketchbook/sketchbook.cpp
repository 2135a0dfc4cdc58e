// sketchbook_main: the lighthouse at night (lines 10 to 470) and the glass picture (500 to
// 790), then the end statement (800).
//
// Colours on the first picture are the 16 attributes of mode 12; on the second they are
// 0xAARRGGBB values whose alpha says how much of what lies beneath shows through. Outlines
// that a flood fill stops at are drawn opaque, since the flood stops only at the exact
// border colour.
#include <string_view>

#include "examples/common/statements.h"
#include "examples/sketchbook/sketchbook.h"
#include "runtime/core/program.h"
#include "runtime/graphics/graphics.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

namespace {

constexpr int32_t FOREGROUND_AND_BACKGROUND = COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN;
constexpr int32_t ROW_AND_COLUMN = LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN;

// Presence masks of the statement forms the program uses.
constexpr int32_t LINE_FROM_TO = LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN;
constexpr int32_t LINE_STYLED = LINE_FROM_TO | LINE_STYLE_GIVEN;
constexpr int32_t LINE_ON_FROM_CURSOR = LINE_COLOUR_GIVEN;
constexpr int32_t ARC = CIRCLE_COLOUR_GIVEN | CIRCLE_START_GIVEN | CIRCLE_END_GIVEN;
constexpr int32_t FLOOD = PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN;
constexpr int32_t VIEW_FILLED_AND_FRAMED =
    VIEW_COORDINATES_GIVEN | VIEW_FILL_GIVEN | VIEW_BORDER_GIVEN;

using examples::literal;

// print "text"; — the text fitted on the line and printed without a line end.
void print_text(std::string_view text) {
    StrDesc* item = string_assign(string_new(0, NOT_TEMPORARY), literal(text));
    if (!error_pending()) {
        print_fit_check(item);
        print_string(item, WITHOUT_LINE_END);
    }
    string_free(item);
}

// The routine's variables, made in variable memory at entry.
struct SketchbookVariables {
    float* i;          // loop counter
    int32_t* picture;  // the handle of the 32-bit image
};

}  // namespace

void sketchbook_main(int32_t /*argument*/) {
    const RoutineFrame frame = routine_enter();
    const uint32_t mark = frame.temporary_mark;
    const SketchbookVariables v{variable_new<float>(), variable_new<int32_t>()};
    const auto end = [mark](int32_t line) {
        free_temporaries(mark, 0);
        statement_end(line);
    };
    // Waits until a key comes: the loop's test takes no checkpoint while it fails.
    const auto wait_for_a_key = [mark] {
        while (!condition(free_temporaries(mark, string_not_equal(read_key(), literal(""))) != 0)) {
        }
    };

    // ---- A lighthouse at night ----------------------------------------------------------
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(10);
    set_color(15, 0, 0, FOREGROUND_AND_BACKGROUND);
    end(20);
    clear_screen(0, 0, 0);
    end(30);
    set_view(20, 20, 619, 459, 1, 15, VIEW_FILLED_AND_FRAMED);
    end(40);
    set_window(0, 0, 300, 220, WINDOW_COORDINATES_GIVEN);
    end(50);
    draw_line(0, 0, 300, 60, 9, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);  // the sea
    end(60);
    *v.i = 1;  // five waves, i from 1
    end(70);
waves:
    draw_line(0, *v.i * 10 - 4, 300, *v.i * 10 - 4, 11, LINE_KIND_LINE, 0xF0F0, LINE_STYLED);
    end(80);
    *v.i += 1;  // the next one
    end(90);
    if (condition(*v.i <= 5)) goto waves;

    // The moon: a disc, bitten by a disc of the sky's colour.
    draw_circle(245, 185, 18, 14, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    end(100);
    paint(245, 185, 14, 14, FLOOD);
    end(110);
    draw_circle(253, 190, 15, 1, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    end(120);
    paint(253, 190, 1, 1, FLOOD);
    end(130);

    // Stars, one of them grey, and a cloud: a flat ellipse filled.
    pset(30, 200, 15, POINT_COLOUR_GIVEN);
    end(140);
    pset(80, 178, 15, POINT_COLOUR_GIVEN);
    end(150);
    pset(12, -6, 15, POINT_STEP | POINT_COLOUR_GIVEN);  // a step on from the last star
    end(160);
    pset(205, 208, 15, POINT_COLOUR_GIVEN);
    end(170);
    pset(290, 150, 15, POINT_COLOUR_GIVEN);
    end(180);
    preset(190, 140, 7, POINT_COLOUR_GIVEN);
    end(190);
    draw_circle(150, 200, 30, 7, 0, 0, 0.3, CIRCLE_COLOUR_GIVEN | CIRCLE_ASPECT_GIVEN);
    end(200);
    paint(150, 200, 7, 7, FLOOD);
    end(210);

    // The lighthouse: a red tower with white bands, its gallery and lamp.
    draw_line(40, 60, 70, 150, 15, LINE_KIND_BOX, 0, LINE_FROM_TO);
    end(220);
    paint(55, 100, 4, 15, FLOOD);
    end(230);
    draw_line(40, 85, 70, 95, 15, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
    end(240);
    draw_line(40, 115, 70, 125, 15, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
    end(250);
    draw_line(34, 150, 76, 155, 8, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
    end(260);
    draw_circle(55, 165, 8, 14, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    end(270);
    paint(55, 165, 14, 14, FLOOD);
    end(280);

    // Two beams: arcs whose negative angles draw their radius lines, flooded inside.
    draw_circle(55, 165, 110, 14, -0.15, -0.45, 0, ARC);
    end(290);
    paint(135, 188, 14, 14, FLOOD);
    end(300);
    draw_circle(55, 165, 60, 14, -2.75, -3.05, 0, ARC);
    end(310);
    paint(16, 175, 14, 14, FLOOD);
    end(320);

    // An island: the top half of a flat ellipse closed by its shore line.
    draw_circle(200, 60, 60, 2, 0, 3.141593, 0.25, ARC | CIRCLE_ASPECT_GIVEN);
    end(330);
    draw_line(140, 60, 260, 60, 2, LINE_KIND_LINE, 0, LINE_FROM_TO);
    end(340);
    paint(200, 64, 2, 2, FLOOD);
    end(350);

    // A boat: its hull, a mast, and a sail drawn on from the graphics cursor.
    draw_line(100, 20, 130, 27, 6, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
    end(360);
    draw_line(115, 27, 115, 50, 15, LINE_KIND_LINE, 0, LINE_FROM_TO);
    end(370);
    draw_line(0, 0, 128, 30, 15, LINE_KIND_LINE, 0,
              LINE_ON_FROM_CURSOR);  // on from the top of the mast
    end(380);
    draw_line(0, 0, -13, 0, 15, LINE_KIND_LINE, 0,
              LINE_ON_FROM_CURSOR | LINE_STEP_SECOND);  // and back along the boom
    end(390);

    // Two gulls: small arcs, the second one a step to the right of the first.
    draw_circle(150, 150, 5, 0, 0.6, 2.5, 0, ARC);
    end(400);
    draw_circle(12, 3, 4, 0, 0.6, 2.5, 0, ARC | CIRCLE_STEP);
    end(410);

    // A dotted frame just inside the viewport.
    draw_line(2, 2, 298, 218, 7, LINE_KIND_BOX, 0xCCCC, LINE_STYLED);
    end(420);
    set_window(0, 0, 0, 0, 0);  // no window mapping
    end(430);
    set_view(0, 0, 0, 0, 0, 0, 0);  // the whole page again
    end(440);
    locate(1, 3, 0, 0, 0, ROW_AND_COLUMN);
    end(450);
    print_text(SKETCHBOOK_NIGHT_CAPTION);
    end(460);
    wait_for_a_key();
    end(470);

    // ---- Glass and light ----------------------------------------------------------------
    *v.picture = create_image(640, 480, 32, GIVEN);
    end(500);
    set_screen_mode(*v.picture, 0, 0, 0, 0, SCREEN_MODE_GIVEN);  // the image becomes the screen
    end(510);
    set_color(0xFFFFFFFF, 0xFF102030, 0, FOREGROUND_AND_BACKGROUND);
    end(520);
    clear_screen(0, 0, 0);
    end(530);

    // Three panes of coloured glass, red half through, green and blue less.
    draw_line(40, 60, 300, 300, 0x80FF0000, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
    end(540);
    draw_line(200, 160, 460, 400, 0x6400FF00, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
    end(550);
    draw_line(120, 240, 380, 440, 0x640000FF, LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
    end(560);

    // Two bubbles: opaque rims, translucent floods that overlap.
    draw_circle(470, 150, 100, 0xFFFFFF00, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    end(570);
    paint(470, 150, 0x80FFFFFF, 0xFFFFFF00, FLOOD);
    end(580);
    draw_circle(540, 250, 80, 0xFFFF00FF, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    end(590);
    paint(540, 250, 0x40FF00FF, 0xFFFF00FF, FLOOD);
    end(600);

    // A fan of translucent dashed rays, brighter where they cross.
    *v.i = 0;  // sixteen rays, i from 0
    end(610);
rays:
    draw_line(320, 470, *v.i * 40 + 20, 250, 0xC0FFFFFF, LINE_KIND_LINE, 0xFF00, LINE_STYLED);
    end(620);
    *v.i += 1;  // the next one
    end(630);
    if (condition(*v.i <= 15)) goto rays;

    // A flat pie, its top slice taken out: the start beyond the end draws the arc outside
    // them, and the negative angles close it with radius lines. Flooded translucent amber.
    draw_circle(150, 380, 90, 0xFFFFA000, -2, -1, 0.5, ARC | CIRCLE_ASPECT_GIVEN);
    end(640);
    paint(110, 380, 0x80FFA000, 0xFFFFA000, FLOOD);
    end(645);

    // A small framed viewport of its own, with a window mapping around the origin.
    set_view(500, 350, 620, 460, 0x8000FFFF, 0xFFFFFFFF, VIEW_FILLED_AND_FRAMED);
    end(650);
    set_window(-1, -1, 1, 1, WINDOW_COORDINATES_GIVEN);
    end(660);
    draw_circle(0, 0, 0.8, 0xFFFFFFFF, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    end(670);
    draw_line(-1, -1, 1, 1, 0xFFFFFFFF, LINE_KIND_LINE, 0xAAAA, LINE_STYLED);
    end(680);
    pset(0, 0.5, 0xFFFF0000, POINT_COLOUR_GIVEN);
    end(690);
    set_window(0, 0, 0, 0, 0);
    end(700);
    set_view(0, 0, 0, 0, 0, 0, 0);
    end(710);
    locate(1, 3, 0, 0, 0, ROW_AND_COLUMN);
    end(720);
    print_text(SKETCHBOOK_GLASS_CAPTION);
    end(730);
    wait_for_a_key();
    end(790);
    end_program();  // line 800
}

// ledger_main: the report (lines 10 to 200), the chart (300 to 420), the way out (500).
//
// Every report line goes to the printer and, the same, to the screen, so that what was
// sent can be read there; the table's lines are laid out by one template.
#include <string_view>

#include "examples/common/statements.h"
#include "examples/ledger/ledger.h"
#include "runtime/core/program.h"
#include "runtime/files/printing.h"
#include "runtime/graphics/graphics.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

namespace {

constexpr int32_t FOREGROUND_AND_BACKGROUND = COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN;
constexpr int32_t ROW_AND_COLUMN = LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN;
constexpr int32_t LINE_FROM_TO = LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN;

// The stores: what, how many, and the price of one.
struct StoresLine {
    std::string_view item;
    int32_t count;
    double price;
};

// clang-format off
constexpr StoresLine STORES[LEDGER_ITEMS] = {
    // item          count  price
    {"Lamp oil",     48,    3.25},
    {"Wicks",        120,   0.15},
    {"Mantles",      36,    0.80},
    {"Lens cloths",  24,    0.45},
    {"Matches",      60,    0.05},
};
// clang-format on

constexpr std::string_view TABLE_TEMPLATE = "\\            \\ ####   ##.##   ###.##";
constexpr std::string_view TOTAL_TEMPLATE = "Total                             $$###.##";

using examples::literal;

// lprint text: the line to the printer, and the same line on the screen.
void report_line(StrDesc* text) {
    print_to_printer(text, WITH_LINE_END);
    print_string(text, WITH_LINE_END);
}

// lprint using: the formatted line to the printer and to the screen.
void report_formatted(PrintUsingStatement& statement) {
    report_line(statement.output);
    print_using_end(statement);
}

struct LedgerVariables {
    int32_t* i;
    double* total;
    int32_t* height;  // of the bar being drawn, in pixels
};

}  // namespace

void ledger_main(int32_t /*argument*/) {
    const RoutineFrame frame = routine_enter();
    const uint32_t mark = frame.temporary_mark;
    const LedgerVariables v{variable_new<int32_t>(), variable_new<double>(),
                            variable_new<int32_t>()};
    const auto end = [mark](int32_t line) {
        free_temporaries(mark, 0);
        statement_end(line);
    };

    // ---- The report ---------------------------------------------------------------------
    set_width(WIDTH_DEVICE_PRINTER, 80, 0, WIDTH_COLUMNS_GIVEN);
    end(10);
    report_line(literal(LEDGER_TITLE));
    end(20);
    report_line(literal(""));
    end(30);
    report_line(literal("Item          Count   Price   Amount"));
    end(40);
    *v.total = 0;
    end(50);
    for (*v.i = 0; *v.i < LEDGER_ITEMS; *v.i += 1) {
        end(60);
        const StoresLine& line = STORES[*v.i];
        PrintUsingStatement row = print_using_begin(literal(TABLE_TEMPLATE));
        print_using_next(row, literal(line.item));
        print_using_next(row, static_cast<int64_t>(line.count));
        print_using_next(row, line.price);
        print_using_next(row, line.count * line.price);
        report_formatted(row);
        end(70);
        *v.total += line.count * line.price;
        end(80);
    }
    end(90);
    PrintUsingStatement total = print_using_begin(literal(TOTAL_TEMPLATE));
    print_using_next(total, *v.total);
    report_formatted(total);
    end(100);
    // The form feed sends the first page at once.
    print_to_printer(literal("\x0c"), WITHOUT_LINE_END);
    end(110);
    report_line(literal(LEDGER_NOTES_TITLE));
    end(120);
    report_line(literal("Trim the wicks at dusk; oil before the second watch."));
    end(130);
    report_line(literal("Order more lamp oil before the ice closes the harbour."));
    end(140);
    print_to_printer(literal("\x0c"), WITHOUT_LINE_END);
    end(200);

    // ---- The chart ----------------------------------------------------------------------
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(300);
    set_color(15, 1, 0, FOREGROUND_AND_BACKGROUND);
    end(310);
    clear_screen(0, 0, 0);
    end(320);
    draw_line(60, 60, 60, 420, 15, LINE_KIND_LINE, 0, LINE_FROM_TO);  // the axes
    end(330);
    draw_line(60, 420, 600, 420, 15, LINE_KIND_LINE, 0, LINE_FROM_TO);
    end(340);
    for (*v.i = 0; *v.i < LEDGER_ITEMS; *v.i += 1) {
        end(350);
        *v.height = STORES[*v.i].count * 3;
        end(360);
        const float left = static_cast<float>(90 + *v.i * 100);
        draw_line(left, static_cast<float>(419 - *v.height), left + 60, 419,
                  LEDGER_BAR_COLOURS[*v.i], LINE_KIND_FILLED_BOX, 0, LINE_FROM_TO);
        end(370);
        locate(28, static_cast<int32_t>(12 + *v.i * 12.5), 0, 0, 0, ROW_AND_COLUMN);
        end(380);
        print_string(literal(STORES[*v.i].item), WITHOUT_LINE_END);
        end(390);
    }
    end(400);
    locate(2, 8, 0, 0, 0, ROW_AND_COLUMN);
    end(405);
    print_string(literal(LEDGER_TITLE), WITHOUT_LINE_END);
    end(410);
    print_image(0);
    end(415);
    locate(29, 8, 0, 0, 0, ROW_AND_COLUMN);
    end(418);
    print_string(literal(LEDGER_CHART_CAPTION), WITHOUT_LINE_END);
    end(420);
    while (!condition(free_temporaries(mark, string_not_equal(read_key(), literal(""))) != 0)) {
    }
    end(430);
    end_program();
}

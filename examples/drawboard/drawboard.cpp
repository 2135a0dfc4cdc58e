// The drawing board's one routine: set-up (10 to 40), the mouse loop that draws and clears
// (100 to 230), the top row and the pulse paced by the retrace (300 to 440), and the two
// subroutines that change the colour (500 to 580) and read its palette entry (600 to 640).
//
// A subroutine call runs the subroutine's statements and takes the call's checkpoint where
// it returns to. Label lines take a checkpoint on arrival.
#include "examples/drawboard/drawboard.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "examples/common/statements.h"
#include "runtime/core/checkpoint.h"
#include "runtime/core/memory.h"
#include "runtime/core/program.h"
#include "runtime/display/mouse.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/ports.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/pixels.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

namespace {

constexpr int32_t STATUS_COLOUR = 15;
constexpr int32_t BACKGROUND = 0;
constexpr float RIGHT_EDGE = 639;
constexpr float BOTTOM_EDGE = 479;
// The pulse: a phase of 32 steps, the brightness between half and full (out of 64).
constexpr int32_t PULSE_STEPS = 32;
constexpr int32_t PULSE_FULL = 64;

// A single as the integer argument of a statement: rounded to the nearest, halves to even.
int32_t to_integer(float value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

using examples::literal;

// The routine's variables, made in variable memory at entry.
struct Variables {
    float* x;  // the pointer, as the mouse queries give it
    float* y;
    float* previous_x;  // where the pen was at the last state with the left button held
    float* previous_y;
    float* drawing;  // -1 while the left button stays held
    float* steps;    // squares along the stroke from the previous position
    float* step;
    float* pen_x;
    float* pen_y;
    float* wheel;
    float* colour;  // the drawing colour's palette entry
    float* red;     // its own 6-bit components, which the pulse dims
    float* green;
    float* blue;
    float* phase;
    float* level;
    InterruptRegisters* regs;
    StrDesc* key;
};

Variables make_variables() {
    return {variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<float>(),
            variable_new<InterruptRegisters>(),
            string_new(0, NOT_TEMPORARY)};
}

}  // namespace

void drawboard_main(int32_t /*argument*/) {
    const RoutineFrame frame = routine_enter();
    const uint32_t mark = frame.temporary_mark;
    const Variables v = make_variables();
    const auto end = [mark](int32_t line) {
        free_temporaries(mark, 0);
        statement_end(line);
    };

    // The subroutine at line 600: the drawing colour's components, read through the DAC.
    const auto read_colour = [&] {
        statement_end(600);
        port_out(PORT_DAC_READ_INDEX, static_cast<uint16_t>(to_integer(*v.colour)));
        end(600);
        *v.red = static_cast<float>(port_in(PORT_DAC_DATA));
        end(610);
        *v.green = static_cast<float>(port_in(PORT_DAC_DATA));
        end(620);
        *v.blue = static_cast<float>(port_in(PORT_DAC_DATA));
        end(630);
        end(640);  // the return
    };

    // The subroutine at line 500: the old colour gets its own components back; the wheel
    // picks the next.
    const auto change_colour = [&] {
        statement_end(500);
        port_out(PORT_DAC_WRITE_INDEX, static_cast<uint16_t>(to_integer(*v.colour)));
        end(500);
        port_out(PORT_DAC_DATA, static_cast<uint16_t>(to_integer(*v.red)));
        end(510);
        port_out(PORT_DAC_DATA, static_cast<uint16_t>(to_integer(*v.green)));
        end(520);
        port_out(PORT_DAC_DATA, static_cast<uint16_t>(to_integer(*v.blue)));
        end(530);
        *v.colour = *v.colour + *v.wheel;
        end(540);
        if (condition(*v.colour < DRAWBOARD_FIRST_COLOUR)) *v.colour = DRAWBOARD_LAST_COLOUR;
        end(550);
        if (condition(*v.colour > DRAWBOARD_LAST_COLOUR)) *v.colour = DRAWBOARD_FIRST_COLOUR;
        end(560);
        read_colour();
        end(570);
        end(580);  // the return
    };

    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(10);
    set_color(STATUS_COLOUR, 0, 0, COLOUR_FOREGROUND_GIVEN);
    end(20);
    *v.colour = DRAWBOARD_START_COLOUR;
    end(30);
    read_colour();
    end(40);

    // A loop over every state the mouse left since the last pass.
polling:
    statement_end(100);
    if (!condition(mouse_next() != 0)) goto polled;
    statement_end(110);
    *v.x = mouse_x();
    end(120);
    *v.y = mouse_y();
    end(130);
    if (condition(mouse_button(1) == 0)) {
        statement_end(140);
        *v.drawing = 0;
        end(140);
        goto pen_done;
    }
    statement_end(140);
    if (condition(*v.drawing == 0)) {
        statement_end(150);
        *v.previous_x = *v.x;
        *v.previous_y = *v.y;
    }
    end(150);
    // Squares along the stroke, one every pen step, so that a fast pointer leaves a line.
    *v.steps = std::floor(std::max(std::abs(*v.x - *v.previous_x), std::abs(*v.y - *v.previous_y)) /
                          DRAWBOARD_PEN) +
               1;
    end(160);
    for (*v.step = 0; condition(*v.step <= *v.steps); *v.step = *v.step + 1) {
        statement_end(170);
        *v.pen_x = std::floor(*v.previous_x + (*v.x - *v.previous_x) * *v.step / *v.steps);
        *v.pen_y = std::floor(*v.previous_y + (*v.y - *v.previous_y) * *v.step / *v.steps);
        end(170);
        if (condition(*v.pen_y >= DRAWBOARD_TOP + DRAWBOARD_PEN)) {
            statement_end(180);
            fill_box(*v.pen_x - DRAWBOARD_PEN, *v.pen_y - DRAWBOARD_PEN, *v.pen_x + DRAWBOARD_PEN,
                     *v.pen_y + DRAWBOARD_PEN, static_cast<uint32_t>(to_integer(*v.colour)));
        }
        end(180);
    }
    end(190);  // NEXT
    *v.previous_x = *v.x;
    *v.previous_y = *v.y;
    *v.drawing = -1;
    end(195);
pen_done:
    statement_end(200);
    if (condition(mouse_button(2) != 0)) {
        fill_box(0, DRAWBOARD_TOP, RIGHT_EDGE, BOTTOM_EDGE, BACKGROUND);
    }
    end(200);
    *v.wheel = static_cast<float>(mouse_wheel());
    end(210);
    if (condition(*v.wheel != 0)) {
        statement_end(220);
        change_colour();
    }
    end(220);
    goto polling;  // line 230: the loop's end

    // The top row: the pointer through the queries and through interrupt 33h.
polled:
    statement_end(300);
    v.regs->ax = MOUSE_POSITION_AND_BUTTONS;
    end(300);
    call_interrupt(MOUSE_INTERRUPT, v.regs, sizeof *v.regs, v.regs, sizeof *v.regs);
    end(310);
    locate(1, 1, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
    end(320);
    {
        PrintUsingStatement status = print_using_begin(literal(DRAWBOARD_STATUS));
        print_using_next(status, *v.x);
        print_using_next(status, *v.y);
        print_using_next(status, static_cast<float>(v.regs->cx));
        print_using_next(status, static_cast<float>(v.regs->dx));
        print_using_next(status, *v.colour);
        print_using_print(status);
        print_using_end(status);
    }
    end(330);

    // The pulse: one step a retrace, the colour between half and full brightness.
    *v.phase = std::fmod(*v.phase + 1, static_cast<float>(PULSE_STEPS));
    end(340);
    *v.level = PULSE_FULL / 2 + std::abs(*v.phase - PULSE_STEPS / 2) * 2;
    end(350);
    port_wait(PORT_INPUT_STATUS, STATUS_RETRACE, STATUS_RETRACE, GIVEN);
    end(360);
    port_wait(PORT_INPUT_STATUS, STATUS_RETRACE, 0, OMITTED);
    end(370);
    port_out(PORT_DAC_WRITE_INDEX, static_cast<uint16_t>(to_integer(*v.colour)));
    end(380);
    port_out(PORT_DAC_DATA,
             static_cast<uint16_t>(to_integer(*v.red) * to_integer(*v.level) / PULSE_FULL));
    end(390);
    port_out(PORT_DAC_DATA,
             static_cast<uint16_t>(to_integer(*v.green) * to_integer(*v.level) / PULSE_FULL));
    end(400);
    port_out(PORT_DAC_DATA,
             static_cast<uint16_t>(to_integer(*v.blue) * to_integer(*v.level) / PULSE_FULL));
    end(410);
    string_assign(v.key, read_key());
    end(420);
    if (condition(string_length(v.key) == 0)) {
        statement_end(430);
        goto polling;
    }
    statement_end(430);
    end_program();  // line 440
}

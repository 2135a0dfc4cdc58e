// The plasma's main routine: the screen, the picture and the tables (lines 1 to 19), the
// frame loop (20 to 42), one frame of the plasma (22 to 39), the way out (43 to 48).
//
// Every pixel goes through a memory block: the wave heights and the colours are read from
// blocks of new memory, the plasma is written through a block over the picture's pixels,
// and each picture row is doubled onto the screen through a block over the screen's.
#include <cmath>

#include "examples/plasma/plasma.h"
#include "runtime/core/program.h"
#include "runtime/display/frames.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

namespace {

constexpr double PI = 3.14159265358979;

// Frees the statement's temporaries and takes the checkpoint of its line.
void end(uint32_t mark, int32_t line) {
    free_temporaries(mark, 0);
    statement_end(line);
}

// The wave height at index (any integer: only its low eight bits count).
uint32_t wave(const PlasmaVariables& p, int32_t index) {
    return mem_get<uint8_t>(*p.waves, p.waves->offset + static_cast<uint64_t>(index & 255));
}

// The program's variables, made at the routine's first entry.
PlasmaVariables& make_variables() {
    static PlasmaVariables made;
    routine_enter();
    made.screen_image = variable_new<int32_t>();
    made.effect = variable_new<int32_t>();
    made.pixels = variable_new<MemBlock>();
    made.shown = variable_new<MemBlock>();
    made.colours = variable_new<MemBlock>();
    made.waves = variable_new<MemBlock>();
    made.i = variable_new<int32_t>();
    made.t = variable_new<int32_t>();
    made.x = variable_new<int32_t>();
    made.y = variable_new<int32_t>();
    made.v = variable_new<int32_t>();
    made.row_wave = variable_new<int32_t>();
    made.row = variable_new<uint64_t>();
    made.target = variable_new<uint64_t>();
    made.pair = variable_new<uint64_t>();
    return made;
}

}  // namespace

PlasmaVariables& plasma_start(uint32_t mark) {
    PlasmaVariables& p = make_variables();
    *p.screen_image = create_image(640, 400, 32, GIVEN);
    end(mark, 1);
    set_screen_mode(*p.screen_image, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    end(mark, 2);
    *p.effect = create_image(320, 200, 32, GIVEN);
    end(mark, 3);
    *p.pixels = mem_image(*p.effect, GIVEN);
    end(mark, 4);
    *p.shown = mem_image(0, OMITTED);
    end(mark, 5);
    *p.colours = mem_new(256 * 4);
    end(mark, 6);
    *p.waves = mem_new(256);
    end(mark, 7);
    for (*p.i = 0; *p.i <= 255; *p.i += 1) {
        end(mark, 8);
        const double angle = *p.i * PI / 128;
        mem_put<uint8_t>(*p.waves, p.waves->offset + static_cast<uint64_t>(*p.i),
                         static_cast<uint8_t>(std::lround(127.5 + 127.5 * std::sin(angle))));
        end(mark, 9);
        const auto red = static_cast<uint32_t>(std::lround(128 + 127 * std::sin(angle)));
        end(mark, 10);
        const auto green = static_cast<uint32_t>(std::lround(128 + 127 * std::sin(angle + 2.094)));
        end(mark, 11);
        const auto blue = static_cast<uint32_t>(std::lround(128 + 127 * std::sin(angle + 4.189)));
        end(mark, 12);
        mem_put<uint32_t>(*p.colours, p.colours->offset + static_cast<uint64_t>(*p.i) * 4,
                          0xFF000000u | red << 16 | green << 8 | blue);
        end(mark, 13);
    }
    end(mark, 14);
    // From here on frames are shown only when the loop asks, so the screen is never
    // composed while a frame is half drawn.
    display_now();
    end(mark, 15);
    *p.t = 0;
    end(mark, 19);
    return p;
}

void plasma_draw_frame(PlasmaVariables& p, uint32_t /*mark*/) {
    // The numeric statements of the frame make no temporaries: each takes its checkpoint
    // directly.
    for (*p.y = 0; *p.y <= 199; *p.y += 1) {
        statement_end(22);
        *p.row = p.pixels->offset + static_cast<uint64_t>(*p.y) * 1280;
        statement_end(23);
        *p.row_wave = static_cast<int32_t>(wave(p, *p.y * 3 - *p.t));
        statement_end(24);
        for (*p.x = 0; *p.x <= 319; *p.x += 1) {
            statement_end(25);
            const int32_t x = *p.x;
            const int32_t y = *p.y;
            const int32_t t = *p.t;
            *p.v =
                *p.row_wave + static_cast<int32_t>(wave(p, x * 3 + t * 2) + wave(p, x + y + t * 3) +
                                                   wave(p, (x - y) * 2 + t));
            statement_end(26);
            const uint64_t index = static_cast<uint64_t>((*p.v / 4 + t * 2) & 255);
            mem_put<uint32_t>(*p.pixels, *p.row + static_cast<uint64_t>(x) * 4,
                              mem_get<uint32_t>(*p.colours, p.colours->offset + index * 4));
            statement_end(27);
        }
        statement_end(28);
    }
    statement_end(29);
    for (*p.y = 0; *p.y <= 199; *p.y += 1) {
        statement_end(30);
        *p.row = p.pixels->offset + static_cast<uint64_t>(*p.y) * 1280;
        statement_end(31);
        *p.target = p.shown->offset + static_cast<uint64_t>(*p.y) * 5120;
        statement_end(32);
        for (*p.x = 0; *p.x <= 319; *p.x += 2) {
            statement_end(33);
            // Two pixels at a time: one 64-bit read, and each pixel written twice side by
            // side with one 64-bit store.
            *p.pair = mem_get<uint64_t>(*p.pixels, *p.row + static_cast<uint64_t>(*p.x) * 4);
            statement_end(34);
            mem_put<uint64_t>(*p.shown, *p.target + static_cast<uint64_t>(*p.x) * 8,
                              (*p.pair & 0xFFFFFFFFull) * 0x100000001ull);
            statement_end(35);
            mem_put<uint64_t>(*p.shown, *p.target + static_cast<uint64_t>(*p.x) * 8 + 8,
                              (*p.pair >> 32) * 0x100000001ull);
            statement_end(36);
        }
        statement_end(37);
        mem_copy(*p.shown, *p.target, 2560, *p.shown, *p.target + 2560);
        statement_end(38);
    }
    statement_end(39);
}

void plasma_main(int32_t /*argument*/) {
    const uint32_t mark = temporary_mark();
    PlasmaVariables& p = plasma_start(mark);
    do {
        end(mark, 20);
        *p.t += 1;
        end(mark, 21);
        plasma_draw_frame(p, mark);
        display_now();
        end(mark, 40);
        limit_rate(30);
        end(mark, 41);
    } while (!condition(
        free_temporaries(mark, string_not_equal(read_key(), string_from_literal("", 0))) != 0));
    end(mark, 42);
    mem_free(*p.waves);
    end(mark, 43);
    mem_free(*p.colours);
    end(mark, 44);
    mem_free(*p.pixels);
    end(mark, 45);
    mem_free(*p.shown);
    end(mark, 46);
    free_image(*p.effect, GIVEN);
    end(mark, 47);
    end_program();
}

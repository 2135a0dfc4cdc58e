// libFuzzer entry: graphics statements with arbitrary arguments (NaN, infinities, huge and
// negative values included) on every kind of page: the text screen, screen pages of 1, 2,
// 4 and 8 bits (mode 13's in emulated video memory), and indexed and 32-bit images of odd
// sizes.
//
// Input layout: a page byte choosing the page kind (for images also a mode and size), then
// operations until the input ends, each an operation byte and its arguments. A number
// argument is a selector byte followed, for raw values, by the value's bytes: raw bits
// (any float or double), a value from a table of troublesome ones, or a small integer.
//
// Checked: every call returns (libFuzzer's time-out catches a hang); after every
// operation the viewport lies on the page; a text page's cells never change, since every
// graphics statement refuses it; nothing in emulated memory outside a page that lives
// there changes. Image buffers are heap blocks of exactly their size, so a store past one
// is caught by AddressSanitizer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/screen/pixels.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char CHECK[] = "graphics check failed";

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail(CHECK, problem);
}

constexpr double TROUBLESOME[] = {
    0,
    -0.0,
    1,
    -1,
    0.5,
    -0.5,
    1.5,
    2.5,
    319.5,
    639,
    640,
    -640,
    32767,
    65535,
    65536,
    -65536,
    2147483647.0,
    -2147483648.0,
    1e9,
    -1e9,
    1e12,
    1e30,
    -1e30,
    1e38,
    3.4e38,
    1e300,
    -1e300,
    1e-30,
    -1e-30,
    5e-324,
    6.283185307179586,
    6.2831855,
    -6.283185307179586,
    3.141592653589793,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

double number(InputBytes& in) {
    const uint8_t selector = in.byte();
    switch (selector % 4) {
        case 0:
            return in.number<double>();
        case 1:
            return in.number<float>();
        case 2:
            return TROUBLESOME[in.byte() % std::size(TROUBLESOME)];
        default:
            return static_cast<int8_t>(in.byte()) * (selector & 0x80 ? 5 : 1);
    }
}

float single(InputBytes& in) {
    return static_cast<float>(number(in));
}

// A pixel coordinate: mostly near the page, sometimes anything.
int32_t pixel(InputBytes& in) {
    const uint8_t selector = in.byte();
    if (selector & 1) return in.number<int32_t>();
    return static_cast<int16_t>(in.number<uint16_t>() % 1400) - 100;
}

uint32_t colour(InputBytes& in) {
    const uint8_t selector = in.byte();
    if (selector & 1) return in.number<uint32_t>();
    constexpr uint32_t ALPHAS[] = {0x00, 0x01, 0x40, 0x7F, 0x80, 0xFE, 0xFF};
    return ALPHAS[(selector >> 1) % std::size(ALPHAS)] << 24 | in.byte() * 0x010101u;
}

void check_page() {
    const ImageRecord& p = *write_page.image;
    if (p.text_mode != 0) return;
    if (p.view_x1 < 0 || p.view_y1 < 0 || p.view_x1 > p.view_x2 || p.view_y1 > p.view_y2 ||
        p.view_x2 >= p.width || p.view_y2 >= p.height) {
        report("viewport (" + std::to_string(p.view_x1) + "," + std::to_string(p.view_y1) + ")-(" +
               std::to_string(p.view_x2) + "," + std::to_string(p.view_y2) + ") on a page of " +
               std::to_string(p.width) + "x" + std::to_string(p.height));
    }
}

void run_operation(InputBytes& in) {
    const uint8_t operation = in.byte();
    const int32_t presence = in.byte();
    switch (operation % 15) {
        case 0: {
            const float x = single(in), y = single(in);
            pset(x, y, colour(in), presence);
            break;
        }
        case 1: {
            const float x = single(in), y = single(in);
            preset(x, y, colour(in), presence);
            break;
        }
        case 2: {
            const float x = single(in), y = single(in);
            point_colour(x, y);
            break;
        }
        case 3:
            point_cursor(static_cast<int8_t>(in.byte()));
            break;
        case 4: {
            const float x1 = single(in), y1 = single(in), x2 = single(in), y2 = single(in);
            const uint32_t c = colour(in);
            const int32_t kind = in.byte() % 4;
            draw_line(x1, y1, x2, y2, c, kind == 3 ? static_cast<int8_t>(in.byte()) : kind,
                      in.number<uint16_t>(), presence);
            break;
        }
        case 5: {
            const double x = number(in), y = number(in), radius = number(in);
            const uint32_t c = colour(in);
            const double start = number(in), end = number(in), aspect = number(in);
            draw_circle(x, y, radius, c, start, end, aspect, presence);
            break;
        }
        case 6: {
            const float x = single(in), y = single(in);
            const uint32_t fill = colour(in);
            paint(x, y, fill, colour(in), presence);
            break;
        }
        case 7: {
            const int32_t x1 = pixel(in), y1 = pixel(in), x2 = pixel(in), y2 = pixel(in);
            const uint32_t fill = colour(in);
            set_view(x1, y1, x2, y2, fill, colour(in), presence);
            break;
        }
        case 8: {
            const float x1 = single(in), y1 = single(in), x2 = single(in), y2 = single(in);
            set_window(x1, y1, x2, y2, presence);
            break;
        }
        case 9: {
            const float x1 = single(in), y1 = single(in), x2 = single(in), y2 = single(in);
            fill_box(x1, y1, x2, y2, colour(in));
            break;
        }
        case 10: {
            const int32_t x1 = pixel(in), y1 = pixel(in), x2 = pixel(in), y2 = pixel(in);
            fill_box_pixels(x1, y1, x2, y2, colour(in));
            break;
        }
        case 11: {
            // Only the clipped store may be given any position: the plain store trusts
            // its caller, which keeps to the page.
            const int32_t x = pixel(in), y = pixel(in);
            plot_pixel_clipped(x, y, colour(in));
            break;
        }
        case 12:
            if (write_page.image->text_mode == 0) write_page.image->no_blend ^= 1;
            break;
        case 13:
            // Clearing draws a filled box, but on a text page it is not a graphics
            // statement and rightly changes the cells.
            if (write_page.image->text_mode == 0)
                clear_screen(in.byte() % 4, colour(in), presence & 3);
            break;
        case 14: {
            // Small circles and floods often, so that arcs and fills meet each other.
            const double x = in.byte(), y = in.byte(), radius = in.byte() % 64;
            const uint32_t c = colour(in);
            draw_circle(x, y, radius, c, number(in), number(in), number(in), presence);
            paint(static_cast<float>(x), static_cast<float>(y), colour(in), c,
                  PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
            break;
        }
    }
    fuzz_settle_errors();
    check_page();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputBytes in(data, size);
    fuzz_start_on_page(in, CHECK);
    check_page();

    const WritePageGuard guard;
    for (int operations = 0; !in.exhausted() && operations < 64; ++operations)
        run_operation(in);
    guard.check(CHECK, "a graphics statement changed a text page");
    fuzz_release_pages();
    return 0;
}

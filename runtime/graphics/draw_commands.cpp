// draw_commands: the turtle-drawing statement.
//
// The pen lives in unrounded pixel coordinates for the whole call and only turns into the
// graphics cursor at the end, so a long run of short moves never gathers the rounding of
// the single-precision cursor. Strings run through X are kept on an explicit stack (no
// recursion), whose depth is bounded. The work done inside such strings is bounded too:
// a handful of short strings that each run the next many times, or fill the page over and
// over, would otherwise keep the program thread busy for hours without a way to stop it.
// A command costs one unit, a line one a pixel of its length, a fill one a page pixel.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/core/errors.h"
#include "runtime/core/memory.h"
#include "runtime/graphics/graphics.h"
#include "runtime/graphics/private/draw_numbers.h"
#include "runtime/graphics/private/drawing.h"
#include "runtime/screen/images.h"
#include "runtime/strings/strings.h"

namespace {

constexpr double DEGREES_TO_RADIANS = 0.0174532925199433;
constexpr double ASPECT_CGA_LOW = 5.0 / 6.0;
constexpr double ASPECT_CGA_HIGH = 5.0 / 12.0;
constexpr double ASPECT_EGA = 35.0 / 48.0;

// Pixel positions far beyond any page stand in for values no integer holds (and NaN).
constexpr double PIXEL_LIMIT = 1073741824.0;

struct SavedString {
    const uint8_t* text;
    int32_t length;
    int32_t at;
};

SavedString string_stack[DRAW_STRING_STACK_LEVELS];

struct Vector {
    double x;
    double y;
};

struct Pen {
    ImageRecord* page;
    double x;
    double y;
    uint32_t colour;
    double aspect;
    Vector up, upright, right, downright;
    bool blank;
    bool stay;
    bool counting;  // the command runs inside a string run through X
    int64_t nested_work;
};

double aspect_of(uint16_t mode) {
    switch (mode) {
        case 1:
        case 7:
        case 13:
            return ASPECT_CGA_LOW;
        case 2:
        case 8:
            return ASPECT_CGA_HIGH;
        case 9:
        case 10:
            return ASPECT_EGA;
        default:
            return 1.0;
    }
}

Vector rotated(Vector v, double c, double s) {
    return {v.x * c + v.y * s, v.y * c - v.x * s};
}

void build_vectors(Pen& pen) {
    const double radians = pen.page->draw_angle * DEGREES_TO_RADIANS;
    const double c = std::cos(radians), s = std::sin(radians);
    const double a = pen.aspect;
    pen.up = rotated({0, -1}, c, s);
    pen.upright = rotated({a, -1}, c, s);
    pen.right = rotated({a, 0}, c, s);
    pen.downright = rotated({a, 1}, c, s);
}

int32_t to_pixel(double v) {
    if (!(v > -PIXEL_LIMIT)) return static_cast<int32_t>(-PIXEL_LIMIT);
    if (!(v < PIXEL_LIMIT)) return static_cast<int32_t>(PIXEL_LIMIT);
    return static_cast<int32_t>(std::nearbyint(v));
}

void move_to(Pen& pen, double x, double y) {
    if (!pen.blank) {
        const int32_t x1 = to_pixel(pen.x), y1 = to_pixel(pen.y);
        const int32_t x2 = to_pixel(x), y2 = to_pixel(y);
        draw_pixel_line(*pen.page, x1, y1, x2, y2, pen.colour, LINE_STYLE_SOLID);
        if (pen.counting) {
            const int64_t span = std::max(std::abs(int64_t{x2} - x1), std::abs(int64_t{y2} - y1));
            pen.nested_work += std::min<int64_t>(span, pen.page->width + pen.page->height);
        }
    }
    if (!pen.stay) {
        pen.x = x;
        pen.y = y;
    }
    pen.blank = false;
    pen.stay = false;
}

void move_by(Pen& pen, double dx, double dy) {
    const double scale = pen.page->draw_scale;
    move_to(pen, pen.x + dx * scale, pen.y + dy * scale);
}

// The pen position of a program coordinate, and back.
double pen_x(const ImageRecord& page, double x) {
    return page.coord_mode == 0 ? x : physical_x(page, x) + page.view_origin_x;
}

double pen_y(const ImageRecord& page, double y) {
    return page.coord_mode == 0 ? y : physical_y(page, y) + page.view_origin_y;
}

double program_x(const ImageRecord& page, double x) {
    if (page.coord_mode == 0) return x;
    x -= page.view_origin_x;
    return page.coord_mode == 2 ? (x - page.window_offset_x) / page.window_scale_x : x;
}

double program_y(const ImageRecord& page, double y) {
    if (page.coord_mode == 0) return y;
    y -= page.view_origin_y;
    return page.coord_mode == 2 ? (y - page.window_offset_y) / page.window_scale_y : y;
}

bool whole(double v) {
    return v == std::floor(v) && v >= INT32_MIN && v <= UINT32_MAX;
}

uint32_t colour_of(double v) {
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

// Two numbers separated by a comma, both required.
bool scan_pair(const uint8_t* text, int32_t length, int32_t* at, double* first, double* second) {
    const DrawNumber a = scan_draw_number(text, length, at);
    if (a.kind != DrawNumberKind::VALUE) return false;
    skip_draw_blanks(text, length, at);
    if (*at >= length || text[*at] != ',') return false;
    ++*at;
    const DrawNumber b = scan_draw_number(text, length, at);
    if (b.kind != DrawNumberKind::VALUE) return false;
    *first = a.value;
    *second = b.value;
    return true;
}

uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// The text of the string whose length/offset record lies at record in the data segment;
// false when the record or the text would reach past the segment's end.
bool referenced_string(uint32_t record, const uint8_t** text, int32_t* length) {
    if (record + 4 > DATA_SEGMENT_BYTES) return false;
    const uint8_t* r = low_memory + DATA_SEGMENT_LINEAR + record;
    const uint32_t bytes = r[0] | r[1] << 8;
    const uint32_t offset = r[2] | r[3] << 8;
    if (offset + bytes > DATA_SEGMENT_BYTES) return false;
    *text = low_memory + DATA_SEGMENT_LINEAR + offset;
    *length = static_cast<int32_t>(bytes);
    return true;
}

// Runs one command whose letter was just taken, reading its arguments from text[*at] on;
// false when the command fails, for the caller to raise 5 (unless the fill raised an error
// of its own).
bool run_command(Pen& pen, uint8_t command, const uint8_t* text, int32_t length, int32_t* at) {
    ImageRecord& page = *pen.page;
    DrawNumber n{DrawNumberKind::MISSING, 0};
    const auto number = [&] {
        n = scan_draw_number(text, length, at);
        return n.kind != DrawNumberKind::INVALID;
    };
    const auto step = [&](Vector v, double sign) {
        if (!number()) return false;
        const double count = n.kind == DrawNumberKind::VALUE ? n.value : 1;
        move_by(pen, sign * v.x * count / pen.aspect, sign * v.y * count);
        return true;
    };
    switch (command) {
        case 'U':
            return step(pen.up, 1);
        case 'D':
            return step(pen.up, -1);
        case 'R':
            return step(pen.right, 1);
        case 'L':
            return step(pen.right, -1);
        case 'E':
            return step(pen.upright, 1);
        case 'G':
            return step(pen.upright, -1);
        case 'F':
            return step(pen.downright, 1);
        case 'H':
            return step(pen.downright, -1);
        case 'B':
            pen.blank = true;
            return true;
        case 'N':
            pen.stay = true;
            return true;
        case 'M': {
            skip_draw_blanks(text, length, at);
            const bool relative = *at < length && (text[*at] == '+' || text[*at] == '-');
            double x, y;
            if (!scan_pair(text, length, at, &x, &y)) return false;
            if (!relative) {
                move_to(pen, x, y);
                return true;
            }
            move_by(pen, (x * pen.right.x - y * pen.up.x) / pen.aspect,
                    x * pen.right.y - y * pen.up.y);
            return true;
        }
        case 'A':
            if (!number() || n.kind == DrawNumberKind::MISSING) return false;
            if (n.value != 0 && n.value != 1 && n.value != 2 && n.value != 3) return false;
            page.draw_angle = n.value * 90;
            build_vectors(pen);
            return true;
        case 'T':
            skip_draw_blanks(text, length, at);
            if (*at >= length || upper(text[*at]) != 'A') return false;
            ++*at;
            if (!number() || n.kind == DrawNumberKind::MISSING) return false;
            page.draw_angle = n.value;
            build_vectors(pen);
            return true;
        case 'C':
            if (!number() || n.kind == DrawNumberKind::MISSING || !whole(n.value)) return false;
            pen.colour = colour_of(n.value);
            page.draw_colour = pen.colour;
            return true;
        case 'S':
            if (!number() || n.kind == DrawNumberKind::MISSING || !(n.value >= 0)) return false;
            page.draw_scale = n.value / 4;
            return true;
        case 'P': {
            double fill, border;
            if (!scan_pair(text, length, at, &fill, &border) || !whole(fill) || !whole(border)) {
                return false;
            }
            // The fill is the pen's colour from here on, not the page's: the next call
            // starts again with the drawing colour the page had.
            const uint32_t kept = page.draw_colour;
            paint(to_single(program_x(page, pen.x)), to_single(program_y(page, pen.y)),
                  colour_of(fill), colour_of(border), PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
            page.draw_colour = kept;
            if (pen.counting) pen.nested_work += int64_t{page.width} * page.height;
            pen.colour = colour_of(fill) & page.colour_mask;
            return !error_pending();
        }
        default:
            return false;
    }
}

}  // namespace

void draw_commands(const StrDesc* commands) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    if (commands == nullptr) return;
    Pen pen{};
    pen.page = page;
    pen.x = pen_x(*page, page->gfx_x);
    pen.y = pen_y(*page, page->gfx_y);
    pen.colour = page->draw_colour;
    pen.aspect = aspect_of(page->compat_mode);
    build_vectors(pen);
    const float cursor_x = page->gfx_x, cursor_y = page->gfx_y;
    const auto fail = [&](ErrorCode code) {
        page->gfx_x = cursor_x;
        page->gfx_y = cursor_y;
        if (!error_pending()) raise_error(code);
    };
    const uint8_t* text = commands->text;
    int32_t length = commands->length;
    int32_t at = 0;
    int32_t depth = 0;
    for (;;) {
        if (at >= length) {
            if (depth == 0) break;
            --depth;
            text = string_stack[depth].text;
            length = string_stack[depth].length;
            at = string_stack[depth].at;
            continue;
        }
        const uint8_t c = upper(text[at++]);
        if (c == ' ' || c == '\t' || c == ';') continue;
        pen.counting = depth > 0;
        if (pen.counting && ++pen.nested_work > DRAW_NESTED_WORK_PER_CALL) {
            fail(ERROR_OVERFLOW);
            return;
        }
        if (c != 'X') {
            if (!run_command(pen, c, text, length, &at)) {
                fail(ERROR_ILLEGAL_FUNCTION_CALL);
                return;
            }
            continue;
        }
        if (length - at < DRAW_REF_BYTES || text[at] != DRAW_REF_STRING) {
            fail(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        const uint8_t* nested = nullptr;
        int32_t nested_length = 0;
        if (!referenced_string(static_cast<uint32_t>(text[at + 1] | text[at + 2] << 8), &nested,
                               &nested_length)) {
            fail(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        at += DRAW_REF_BYTES;
        if (depth == DRAW_STRING_STACK_LEVELS) {
            fail(ERROR_OVERFLOW);
            return;
        }
        string_stack[depth++] = {text, length, at};
        text = nested;
        length = nested_length;
        at = 0;
    }
    page->gfx_x = to_single(program_x(*page, pen.x));
    page->gfx_y = to_single(program_y(*page, pen.y));
}

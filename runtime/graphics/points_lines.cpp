// Points and lines: pset, preset, the point read-backs, draw_line with its styled, clipped
// line, box outline and filled box, and the page check every graphics statement starts with.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/graphics/private/drawing.h"
#include "runtime/screen/images.h"
#include "runtime/screen/pixels.h"

namespace {

// Viewport outcodes of a point for the line clip.
constexpr int32_t OUT_LEFT = 1;
constexpr int32_t OUT_RIGHT = 2;
constexpr int32_t OUT_ABOVE = 4;
constexpr int32_t OUT_BELOW = 8;

// Each clip moves one end point onto one edge; two edges per end point are the most a
// segment can need, so more passes than this mean the segment misses the viewport.
constexpr int32_t CLIP_PASSES_LIMIT = 8;

// Each bit names one edge the point lies beyond, so a point left of and above the viewport gets
// OUT_LEFT | OUT_ABOVE = 5, and 0 means inside, the viewport's edges included.
int32_t outcode(const ImageRecord& page, double x, double y) {
    int32_t code = 0;
    if (x < page.view_x1) code |= OUT_LEFT;
    if (x > page.view_x2) code |= OUT_RIGHT;
    if (y < page.view_y1) code |= OUT_ABOVE;
    if (y > page.view_y2) code |= OUT_BELOW;
    return code;
}

// Moves the end point (x, y) of the segment to (other_x, other_y) along it onto the
// viewport edge its outcode names, rounding the crossing to the nearest pixel.
void clip_end(const ImageRecord& page, int32_t code, double* x, double* y, double other_x,
              double other_y) {
    // A top or bottom bit is handled before a side bit, so a corner point (code 5) first moves
    // onto the top edge and a later pass deals with the side. The divisor is not zero because the
    // caller clips only when the other end is not beyond the same edge.
    if (code & OUT_ABOVE || code & OUT_BELOW) {
        // Example: an end at (0, -10) with the other at (20, 10) and a top edge at 0 gives x = 0 +
        // 20 * 10 / 20 = 10, then floor(10.5) = 10.
        const double edge = code & OUT_ABOVE ? page.view_y1 : page.view_y2;
        *x = std::floor(*x + (other_x - *x) * (edge - *y) / (other_y - *y) + 0.5);
        *y = edge;
    } else {
        const double edge = code & OUT_LEFT ? page.view_x1 : page.view_x2;
        *y = std::floor(*y + (other_y - *y) * (edge - *x) / (other_x - *x) + 0.5);
        *x = edge;
    }
}

// The pset and preset statements with their default colour.
void plot_point(float x, float y, uint32_t colour, int32_t presence, uint32_t default_colour) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    // STEP coordinates are offsets from the cursor. The cursor takes the new position before any
    // clipping, so a point off the page still moves it.
    if (presence & POINT_STEP) {
        x += page->gfx_x;
        y += page->gfx_y;
    }
    page->gfx_x = x;
    page->gfx_y = y;
    const uint32_t c = presence & POINT_COLOUR_GIVEN ? colour : default_colour;
    // The colour is recorded as the drawing colour even when the point lands outside and nothing
    // is stored.
    page->draw_colour = c;
    const PixelPoint p = map_point(*page, x, y);
    // With a viewport or window set (coord_mode not 0), points are clipped to the viewport.
    // Otherwise they are clipped only to the page.
    const bool inside = page->coord_mode != 0
                            ? p.x >= page->view_x1 && p.x <= page->view_x2 &&
                                  p.y >= page->view_y1 && p.y <= page->view_y2
                            : p.x >= 0 && p.y >= 0 && p.x < page->width && p.y < page->height;
    if (inside) store_pixel(*page, p.x, p.y, c);
}

}  // namespace

ImageRecord* graphics_page() {
    // A pending error gives null without raising a second one.
    if (error_pending()) return nullptr;
    ImageRecord* page = write_page.image;
    if (page == nullptr || page->text_mode != 0 || page->pixels == nullptr) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return nullptr;
    }
    return page;
}

float to_single(double value) {
    constexpr double LARGEST = std::numeric_limits<float>::max();
    // A NaN fails both tests and is converted as it is.
    if (value > LARGEST) return std::numeric_limits<float>::infinity();
    if (value < -LARGEST) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

double physical_x(const ImageRecord& page, double x) {
    return page.coord_mode == 2 ? x * page.window_scale_x + page.window_offset_x : x;
}

double physical_y(const ImageRecord& page, double y) {
    return page.coord_mode == 2 ? y * page.window_scale_y + page.window_offset_y : y;
}

void draw_pixel_line(ImageRecord& page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     uint32_t colour, uint32_t style) {
    // The ends are kept as doubles so that clip_end's interpolation is not cut to whole pixels
    // between passes.
    double ax = x1, ay = y1, bx = x2, by = y2;
    int32_t passes = 0;
    for (;;) {
        const int32_t code_a = outcode(page, ax, ay);
        const int32_t code_b = outcode(page, bx, by);
        if ((code_a | code_b) == 0) break;
        // Both ends beyond the same edge means the line misses the viewport, and nothing is drawn.
        if ((code_a & code_b) != 0 || ++passes > CLIP_PASSES_LIMIT) return;
        if (code_a != 0) {
            clip_end(page, code_a, &ax, &ay, bx, by);
        } else {
            clip_end(page, code_b, &bx, &by, ax, ay);
        }
    }
    // The pattern keeps its phase along the whole line: the pixels cut from the start
    // count as drawn, 16 to a full turn of the style.
    const auto cut = static_cast<int32_t>(
        static_cast<int64_t>(std::max(std::fabs(ax - x1), std::fabs(ay - y1))) % 16);
    // The 16-bit style is copied into both halves, so a 32-bit rotation acts as a 16-bit one. With
    // cut 0, the first rotation in the loop brings bit 15, the leftmost bit, into bit 0. With cut
    // 3, the first pixel uses bit 12.
    uint32_t pattern = std::rotl((style & 0xFFFF) * 0x10001u, cut);
    const auto sx = static_cast<int32_t>(ax), sy = static_cast<int32_t>(ay);
    const int32_t dx = static_cast<int32_t>(bx) - sx, dy = static_cast<int32_t>(by) - sy;
    // Steps run along the longer axis, one pixel per step; a tie goes to x.
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const int32_t steps = x_major ? std::abs(dx) : std::abs(dy);
    const int32_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
    // The minor axis moves by this fraction per step. A zero-length line is a single pixel with
    // slope 0.
    const float slope = steps == 0 ? 0.0f : static_cast<float>(x_major ? dy : dx) / steps;
    float minor = static_cast<float>(x_major ? sy : sx);
    int32_t major = x_major ? sx : sy;
    // Both end points are drawn, which makes steps + 1 pixels. Example: from (0, 0) to (4, 2), the
    // slope is 0.5, minor runs 0, 0.5, 1, 1.5, 2, and std::round (halves away from zero) gives
    // rows 0, 1, 1, 2, 2.
    for (int32_t i = 0; i <= steps; ++i) {
        pattern = std::rotl(pattern, 1);
        if (pattern & 1) {
            const auto m = static_cast<int32_t>(std::round(minor));
            if (x_major) {
                store_pixel(page, major, m, colour);
            } else {
                store_pixel(page, m, major, colour);
            }
        }
        major += major_step;
        minor += slope;
    }
}

void pset(float x, float y, uint32_t colour, int32_t presence) {
    const ImageRecord* page = write_page.image;
    // The default colour is read before plot_point checks the page. When there is no page, the 0
    // is never used because plot_point returns first.
    plot_point(x, y, colour, presence, page != nullptr ? static_cast<uint32_t>(page->fg) : 0);
}

void preset(float x, float y, uint32_t colour, int32_t presence) {
    const ImageRecord* page = write_page.image;
    plot_point(x, y, colour, presence, page != nullptr ? page->bg : 0);
}

int64_t point_colour(float x, float y) {
    if (error_pending()) return 0;
    // Reads the source image, not the write page.
    const ImageRecord* source = source_image.image;
    if (source == nullptr || source->text_mode != 0 || source->pixels == nullptr) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return 0;
    }
    const PixelPoint p = map_point(*source, x, y);
    if (p.x < source->view_x1 || p.x > source->view_x2 || p.y < source->view_y1 ||
        p.y > source->view_y2) {
        // Outside the viewport the result is -1. Inside it, 4-byte pixels come back whole and
        // 1-byte pixels are masked to the page's colours.
        return -1;
    }
    const size_t at = static_cast<size_t>(p.y) * source->width + p.x;
    if (source->bytes_per_pixel == 4) return reinterpret_cast<const uint32_t*>(source->pixels)[at];
    return source->pixels[at] & source->colour_mask;
}

double point_cursor(int32_t n) {
    const ImageRecord* page = graphics_page();
    if (page == nullptr) return 0;
    switch (n) {
        case 0:
            // Selectors 0 and 1 give the cursor in rounded mapped pixels; 2 and 3 give it in
            // program coordinates.
            return std::nearbyint(physical_x(*page, page->gfx_x));
        case 1:
            return std::nearbyint(physical_y(*page, page->gfx_y));
        case 2:
            return page->gfx_x;
        case 3:
            return page->gfx_y;
        default:
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return 0;
    }
}

void draw_line(float x1, float y1, float x2, float y2, uint32_t colour, int32_t kind, int32_t style,
               int32_t presence) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    if (kind < LINE_KIND_LINE || kind > LINE_KIND_FILLED_BOX) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // Without a first point the line starts at the cursor. A STEP second point is an offset from
    // the first point after that point is resolved.
    float ax = page->gfx_x, ay = page->gfx_y;
    if (presence & LINE_FIRST_POINT_GIVEN) {
        ax = presence & LINE_STEP_FIRST ? ax + x1 : x1;
        ay = presence & LINE_STEP_FIRST ? ay + y1 : y1;
    }
    const float bx = presence & LINE_STEP_SECOND ? ax + x2 : x2;
    const float by = presence & LINE_STEP_SECOND ? ay + y2 : y2;
    // The cursor ends on the second point even when the line is clipped away or the box is filled.
    page->gfx_x = bx;
    page->gfx_y = by;
    const uint32_t c = presence & LINE_COLOUR_GIVEN ? colour : static_cast<uint32_t>(page->fg);
    page->draw_colour = c;
    const auto pattern =
        static_cast<uint32_t>(presence & LINE_STYLE_GIVEN ? style : LINE_STYLE_SOLID);
    if (kind == LINE_KIND_FILLED_BOX) {
        // The filled box takes program coordinates and ignores the style.
        fill_box(ax, ay, bx, by, c);
        return;
    }
    const PixelPoint a = map_point(*page, ax, ay);
    const PixelPoint b = map_point(*page, bx, by);
    if (kind == LINE_KIND_LINE) {
        draw_pixel_line(*page, a.x, a.y, b.x, b.y, c, pattern);
        return;
    }
    // The outline is four separate lines, so each side starts the style afresh from its own first
    // pixel, and the corners are stored twice.
    draw_pixel_line(*page, a.x, a.y, b.x, a.y, c, pattern);
    draw_pixel_line(*page, b.x, a.y, b.x, b.y, c, pattern);
    draw_pixel_line(*page, b.x, b.y, a.x, b.y, c, pattern);
    draw_pixel_line(*page, a.x, b.y, a.x, a.y, c, pattern);
}

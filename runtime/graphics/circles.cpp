// draw_circle: circles, ellipses and arcs with their radius lines.
//
// The classic drawing steps a quarter turn in n = r * 2pi / 4 steps, about one pixel of arc
// each, and mirrors every step into the four quadrants. For a radius in the millions that
// loop would run for ever (r = 1e30 asks for 1e30 steps), yet only the steps whose points
// fall in the viewport draw anything. Up to CIRCLE_STEPS_LIMIT steps the classic loop runs
// as it is; beyond it each quadrant's arc is cut to the angles whose points can reach the
// viewport, found from the viewport's edges with acos and asin, and only those steps run,
// their angles computed directly. Where the cut still leaves more than the limit (an
// ellipse flattened to less than a pixel, whose points pile up on its tip), the steps
// beyond the limit are dropped. Every path ends in bounded time and draws inside the
// viewport only.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/graphics/private/drawing.h"
#include "runtime/screen/images.h"
#include "runtime/screen/pixels.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = PI / 2;

// Steps per quarter the classic loop may take (a radius of about 167,000 pixels); also
// the most steps one quadrant's cut arc may take.
constexpr double CIRCLE_STEPS_LIMIT = 262144;

// The most steps a quarter is taken to have, so that the angle step stays above zero.
constexpr double CIRCLE_STEPS_CEILING = 1.0e300;

// Mapped centres are clamped to this, far off any page but safe to add offsets to.
constexpr double CENTRE_LIMIT = 1.0e9;
// Offsets from the centre are clamped to this; a point that far is off every page.
constexpr double OFFSET_LIMIT = 1.0e12;

// Aspect ratios by screen mode: the shape of a pixel on the classic displays.
// clang-format off
struct ModeAspect { int32_t mode; double aspect; };
constexpr ModeAspect MODE_ASPECTS[] = {
    // mode  aspect
    {  1,    0.8333333333333334 },
    {  7,    0.8333333333333334 },
    { 13,    0.8333333333333334 },
    {  2,    0.4166666666666667 },
    {  8,    0.4166666666666667 },
    {  9,    0.7291666666666666 },
    { 10,    0.7291666666666666 },
};
// clang-format on

double mode_aspect(int32_t mode) {
    for (const ModeAspect& m : MODE_ASPECTS) {
        if (m.mode == mode) return m.aspect;
    }
    return 1.0;
}

// A rounded value clamped to +-limit; NaN counts as far off in the negative direction.
int64_t clamped(double value, double limit) {
    if (!(value >= -limit)) return static_cast<int64_t>(-limit);
    if (value > limit) return static_cast<int64_t>(limit);
    return static_cast<int64_t>(value);
}

// floor(v + 0.5), the rounding of the circle's offsets.
int64_t offset_of(double v) {
    return clamped(std::floor(v + 0.5), OFFSET_LIMIT);
}

// The circle being drawn: its centre and radii in pixels, its arc, the page.
struct Circle {
    ImageRecord* page;
    int64_t cx, cy;
    double rx, ry;
    double start, end;
    bool swapped;  // draw the part outside [start, end]
    uint32_t colour;

    bool in_arc(double angle) const {
        const bool inside = angle >= start && angle <= end;
        return swapped ? !inside : inside;
    }

    // Stores (x, y) when it lies in the viewport.
    void store(int64_t x, int64_t y) const {
        if (x < page->view_x1 || x > page->view_x2 || y < page->view_y1 || y > page->view_y2)
            return;
        store_pixel(*page, static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
    }

    // The four mirrored points of one step at angle t, each where the arc holds its angle,
    // unless stored already: *stored has a bit for each of them that a step with the same
    // offsets stored before. On the axes two or four of them are one pixel, which counts
    // as stored once any of them is: a second store would blend a translucent colour in
    // twice.
    void plot_step(double t, int64_t dx, int64_t dy, uint8_t* stored) const {
        const double angles[4] = {t, PI - t, PI + t, 2 * PI - t};
        const int64_t xs[4] = {cx + dx, cx - dx, cx - dx, cx + dx};
        const int64_t ys[4] = {cy - dy, cy - dy, cy + dy, cy + dy};
        for (int32_t i = 0; i < 4; ++i) {
            // The first of the mirrored points that is this one's pixel.
            int32_t same = i;
            if (dx == 0 && (same == 1 || same == 2)) same = same == 1 ? 0 : 3;
            if (dy == 0 && (same == 2 || same == 3)) same = same == 3 ? 0 : 1;
            const auto bit = static_cast<uint8_t>(1 << same);
            if ((*stored & bit) != 0 || !in_arc(angles[i])) continue;
            *stored |= bit;
            store(xs[i], ys[i]);
        }
    }

    // The line from the centre to the arc's end at angle a.
    void radius_line(double a) const {
        const int64_t x = cx + offset_of(std::cos(a) * rx);
        const int64_t y = cy - offset_of(std::sin(a) * ry);
        draw_pixel_line(*page, static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                        static_cast<int32_t>(clamped(static_cast<double>(x), CENTRE_LIMIT * 2)),
                        static_cast<int32_t>(clamped(static_cast<double>(y), CENTRE_LIMIT * 2)),
                        colour, LINE_STYLE_SOLID);
    }
};

// The classic loop: the unit vector rotated by delta once per step. A step that lands on
// the pixels of the step before it stores only what that one did not. The classic rule
// skipped a step that moved by a single pixel too, which leaves every other pixel of a
// circle out (gaps all round it, at every radius); only repeated pixels are left out here,
// which changes nothing but a second blend of a translucent pixel.
void draw_steps(const Circle& c, double n) {
    const double delta = n > 0 ? HALF_PI / n : 0;
    const double cos_delta = std::cos(delta), sin_delta = std::sin(delta);
    double cos_t = 1, sin_t = 0;
    int64_t last_dx = 0, last_dy = 0;
    uint8_t stored = 0;
    const auto steps = static_cast<int64_t>(n);
    for (int64_t k = 0; k <= steps; ++k) {
        const int64_t dx = offset_of(cos_t * c.rx), dy = offset_of(sin_t * c.ry);
        if (k == 0 || dx != last_dx || dy != last_dy) stored = 0;
        c.plot_step(static_cast<double>(k) * delta, dx, dy, &stored);
        last_dx = dx;
        last_dy = dy;
        const double next_cos = cos_t * cos_delta - sin_t * sin_delta;
        sin_t = sin_t * cos_delta + cos_t * sin_delta;
        cos_t = next_cos;
    }
}

// The angles in [0, pi/2] at which centre + sign * radius * f(t) lies within
// [low, high], for f = cos (by_sine false) or sin; false when there are none.
bool angle_range(double centre, double radius, double sign, double low, double high, bool by_sine,
                 double* from, double* to) {
    if (radius == 0) {
        *from = 0;
        *to = HALF_PI;
        return centre >= low && centre <= high;
    }
    double a = (low - centre) / (sign * radius), b = (high - centre) / (sign * radius);
    if (a > b) std::swap(a, b);
    a = std::max(a, 0.0);
    b = std::min(b, 1.0);
    if (!(a <= b)) return false;
    if (by_sine) {
        *from = std::asin(a);
        *to = std::asin(b);
    } else {
        *from = std::acos(b);
        *to = std::acos(a);
    }
    return true;
}

// Huge circles: for each quadrant only the steps whose point can reach the viewport.
void draw_cut_steps(const Circle& c, double n) {
    // A radius near the largest double makes n infinite; any n this large steps finer
    // than a double can tell angles apart anyway.
    n = std::min(n, CIRCLE_STEPS_CEILING);
    const double delta = HALF_PI / n;
    const ImageRecord& page = *c.page;
    // Quadrant signs of the x and y offsets, and the angle of a step there from t.
    struct Quadrant {
        double sx, sy, base, direction;
    };
    const Quadrant quadrants[] = {
        {1, -1, 0, 1}, {-1, -1, PI, -1}, {-1, 1, PI, 1}, {1, 1, 2 * PI, -1}};
    for (const Quadrant& q : quadrants) {
        double x_from, x_to, y_from, y_to;
        // One pixel beyond each edge, for the rounding of the offsets.
        if (!angle_range(static_cast<double>(c.cx), c.rx, q.sx, page.view_x1 - 1.0,
                         page.view_x2 + 1.0, false, &x_from, &x_to) ||
            !angle_range(static_cast<double>(c.cy), c.ry, q.sy, page.view_y1 - 1.0,
                         page.view_y2 + 1.0, true, &y_from, &y_to)) {
            continue;
        }
        const double from = std::max(x_from, y_from), to = std::min(x_to, y_to);
        if (!(from <= to)) continue;
        const double first = std::max(std::floor(from / delta) - 2, 0.0);
        const double last = std::min(std::ceil(to / delta) + 2, n);
        // Rounding can leave the two a step apart the wrong way round at the quarter's end.
        if (!(first <= last)) continue;
        const double count = std::min(last - first + 1, CIRCLE_STEPS_LIMIT);
        int64_t last_dx = 0, last_dy = 0;
        bool stored = false;
        for (int64_t j = 0; j < static_cast<int64_t>(count); ++j) {
            const double t = first * delta + static_cast<double>(j) * delta;
            const int64_t dx = offset_of(std::cos(t) * c.rx), dy = offset_of(std::sin(t) * c.ry);
            if (j == 0 || dx != last_dx || dy != last_dy) stored = false;
            last_dx = dx;
            last_dy = dy;
            if (stored || !c.in_arc(q.base + q.direction * t)) continue;
            stored = true;
            c.store(c.cx + static_cast<int64_t>(q.sx) * dx, c.cy + static_cast<int64_t>(q.sy) * dy);
        }
    }
}

// A program coordinate of the centre in pixels, as map_point maps floats, in double.
int64_t map_centre(double value, double scale, double offset, int32_t origin, uint8_t mode) {
    if (mode == 2) value = value * scale + offset;
    const int64_t rounded = clamped(std::nearbyint(value), CENTRE_LIMIT);
    return mode == 0 ? rounded : rounded + origin;
}

}  // namespace

void draw_circle(double x, double y, double radius, uint32_t colour, double start, double end,
                 double aspect, int32_t presence) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    double from = presence & CIRCLE_START_GIVEN ? start : 0;
    double to = presence & CIRCLE_END_GIVEN ? end : FULL_TURN_RADIANS;
    const bool from_line = from < 0, to_line = to < 0;
    from = std::fabs(from);
    to = std::fabs(to);
    // NaN fails here too: it is not within a turn.
    if (!(from <= FULL_TURN_RADIANS) || !(to <= FULL_TURN_RADIANS)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (presence & CIRCLE_STEP) {
        x += page->gfx_x;
        y += page->gfx_y;
    }
    page->gfx_x = to_single(x);
    page->gfx_y = to_single(y);
    Circle c{};
    c.page = page;
    c.cx = map_centre(x, page->window_scale_x, page->window_offset_x, page->view_origin_x,
                      page->coord_mode);
    c.cy = map_centre(y, page->window_scale_y, page->window_offset_y, page->view_origin_y,
                      page->coord_mode);
    const double r = std::fabs(page->coord_mode == 2 ? radius * page->window_scale_x : radius);
    c.swapped = from > to;
    c.start = c.swapped ? to : from;
    c.end = c.swapped ? from : to;
    const double shape = presence & CIRCLE_ASPECT_GIVEN ? aspect : mode_aspect(page->compat_mode);
    c.rx = r;
    c.ry = r;
    if (shape > -1 && shape < 0) {
        c.ry = (shape + 1) * r;
    } else if (shape < 1) {
        c.ry = shape * r;
    } else if (shape > 1) {
        c.rx = r / shape;
    }
    // An infinite or NaN radius has no point on any page.
    if (!std::isfinite(c.rx) || !std::isfinite(c.ry)) return;
    const double half_width = std::fabs(c.rx), half_height = std::fabs(c.ry);
    const auto cx = static_cast<double>(c.cx), cy = static_cast<double>(c.cy);
    if (cx + half_width < page->view_x1 || cx - half_width > page->view_x2 ||
        cy + half_height < page->view_y1 || cy - half_height > page->view_y2) {
        return;
    }
    c.colour = presence & CIRCLE_COLOUR_GIVEN ? colour : static_cast<uint32_t>(page->fg);
    page->draw_colour = c.colour;
    if (from_line) c.radius_line(from);
    if (to_line) c.radius_line(to);
    // A viewport wholly inside the ellipse's inner circle meets none of its points.
    const double far_x = std::max(std::fabs(page->view_x1 - cx), std::fabs(page->view_x2 - cx));
    const double far_y = std::max(std::fabs(page->view_y1 - cy), std::fabs(page->view_y2 - cy));
    if (std::hypot(far_x, far_y) + 2 < std::min(half_width, half_height)) return;
    const double n = std::floor(r * FULL_TURN_RADIANS / 4 + 0.5);
    if (n <= CIRCLE_STEPS_LIMIT) {
        draw_steps(c, n);
    } else {
        draw_cut_steps(c, n);
    }
}

/*
 * Tests the graphics statements on small images. Each test gets a fresh image from sheet(), which
 * is both the write page and the source. It draws with pset, preset, draw_line, draw_circle and
 * paint, then checks pixels, the graphics cursor in gfx_x and gfx_y, and the pending error from
 * take_error. Viewport and window tests change the mapping from program coordinates to pixels, and
 * later drawing goes through that mapping. Figures too large to list pixel by pixel are compared
 * as text grids against golden files. Error cases expect error 5, with the page and the coordinate
 * state left as they were.
 */
#include "runtime/graphics/graphics.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/screen/pixels.h"
#include "tests/screen/pixel_checks.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/picture_text.h"

namespace {

// Non-finite inputs must either pass without drawing or be rejected with error 5, depending on the
// statement.
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

// A small drawing sheet: a mode-12 image (square pixels, 16 colours) as the write page and
// source image, every pixel 0.
class GraphicsTest : public ScreenTest {
protected:
    // Each call creates a new image, so a table row that calls it again draws on a blank page. The
    // defaults give a 40 x 30 page whose last pixel is (39, 29), which the viewport and paint
    // tests rely on.
    ImageRecord& sheet(int32_t width = 40, int32_t height = 30, int32_t mode = 12) {
        const ImageHandle handle = create_image(width, height, mode, GIVEN);
        set_dest(handle);
        set_source(handle);
        // Returns the image through the write page, so the tests inspect exactly the image that
        // drawing targets.
        return *write_page.image;
    }
};

using Points = GraphicsTest;
using Lines = GraphicsTest;
using Circles = GraphicsTest;
using Paint = GraphicsTest;
using Viewports = GraphicsTest;
using Windows = GraphicsTest;
using GraphicsErrors = GraphicsTest;

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace

// A point outside the page draws nothing and reads as -1. Non-finite coordinates behave the same
// way and raise no error.
TEST_F(Points, OffThePageNothingIsDrawnAndThePointReadsMinusOne) {
    ImageRecord& im = sheet();
    pset(-1, 0, 5, POINT_COLOUR_GIVEN);
    EXPECT_TRUE(lit_pixels(im).empty());
    EXPECT_EQ(point_colour(-1, 0), -1);
    // Exact comparison works because -1 is exactly representable, so the cursor keeps the
    // coordinate as given.
    EXPECT_EQ(im.gfx_x, -1.0f) << "the cursor moves even off the page";
    pset(NOT_A_NUMBER, INFINITE, 5, POINT_COLOUR_GIVEN);
    EXPECT_TRUE(lit_pixels(im).empty());
    EXPECT_EQ(point_colour(NOT_A_NUMBER, -INFINITE), -1);
}

// With no colour given, pset uses im.fg (9) and preset uses im.bg (3). STEP offsets are added to
// the cursor: (4, 5) + (2, 1) = (6, 6), then + (1, 1) = (7, 7).
TEST_F(Points, StepMovesFromTheCursorAndTheColoursDefault) {
    ImageRecord& im = sheet();
    im.fg = 9;
    im.bg = 3;
    pset(4, 5, 0, 0);
    EXPECT_EQ(pixel_of(im, 4, 5), 9u) << "pset defaults to the foreground";
    pset(2, 1, 12, POINT_STEP | POINT_COLOUR_GIVEN);
    EXPECT_EQ(pixel_of(im, 6, 6), 12u) << "STEP is relative to the last point";
    EXPECT_EQ(im.draw_colour, 12u);
    preset(1, 1, 0, POINT_STEP);
    EXPECT_EQ(pixel_of(im, 7, 7), 3u) << "preset defaults to the background";
    EXPECT_EQ(point_colour(7, 7), 3);
    // On this 16-colour sheet, 0x1F masked to its low four bits is 0x0F.
    pset(8, 8, 0x1F, POINT_COLOUR_GIVEN);
    EXPECT_EQ(point_colour(8, 8), 0x0F) << "the colour mask keeps four bits";
}

// On a 41 x 31 sheet, window 0..4 by 0..3 spans pixels 0..40 and 0..30, which is 10 pixels per
// unit on both axes. With screen orientation, y is not flipped, so y = 2 maps to pixel 20.
TEST_F(Points, TheCursorReadsInPixelsAndInProgramCoordinates) {
    ImageRecord& im = sheet(41, 31);
    set_window(0, 0, 4, 3, WINDOW_COORDINATES_GIVEN | WINDOW_SCREEN_ORIENTATION);
    pset(1.25f, 2, 1, POINT_COLOUR_GIVEN);
    EXPECT_DOUBLE_EQ(point_cursor(0), 12.0) << "1.25 * 10 = 12.5 rounds to even";
    EXPECT_DOUBLE_EQ(point_cursor(1), 20.0);
    // Selectors 2 and 3 give the cursor in window coordinates, unrounded. Selectors 0 and 1 give
    // the rounded pixel.
    EXPECT_DOUBLE_EQ(point_cursor(2), 1.25);
    EXPECT_DOUBLE_EQ(point_cursor(3), 2.0);
    EXPECT_EQ(pixel_of(im, 12, 20), 1u);
    // Only selectors 0 to 3 exist; 4 and -1 both raise error 5.
    point_cursor(4);
    EXPECT_EQ(take_error(), 5);
    point_cursor(-1);
    EXPECT_EQ(take_error(), 5);
}

// point_colour reads the source image, not the destination, so the two can differ after set_dest.
TEST_F(Points, ThePointIsReadFromTheSourceImage) {
    ImageRecord& drawn = sheet();
    pset(3, 3, 7, POINT_COLOUR_GIVEN);
    const ImageHandle other = create_image(8, 8, 32, GIVEN);
    set_dest(other);
    EXPECT_EQ(point_colour(3, 3), 7) << "still the first sheet";
    set_source(other);
    pset(3, 3, 0xFFFFFFFF, POINT_COLOUR_GIVEN);
    // On the mode-32 image, 0xFFFFFFFF must come back as 4294967295 in the wider result, not as
    // the off-page -1.
    EXPECT_EQ(point_colour(3, 3), 0xFFFFFFFFll) << "white reads apart from -1";
    EXPECT_EQ(pixel_of(drawn, 3, 3), 7u);
}

// Bit 15 of the style governs the first pixel of the line, bit 14 the second, and so on, wrapping
// every 16 pixels. 0x0400 has only bit 10 set, so pixel index 5 is lit. A line clipped from x = -5
// reaches x = 0 at index 5, which is why x = 0 is lit.
TEST_F(Lines, AStyleLightsItsBitsLeftmostFirst) {
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        int32_t style;
        Pixels expected;
    };
    const Case cases[] = {
        {"0xAAAA lights every other pixel",
         0,
         0,
         15,
         0,
         0xAAAA,
         {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}}},
        {"the pattern repeats after 16 pixels", 0, 0, 20, 0, 0x8000, {{0, 0}, {16, 0}}},
        {"a clipped start keeps the pattern's phase", -5, 0, 15, 0, 0x0400, {{0, 0}}},
        {"unclipped, the same style lights pixel 5", 0, 0, 15, 0, 0x0400, {{5, 0}}},
        {"the minor step rounds half away from zero", 0, 5, 2, 4, 0xFFFF, {{2, 4}, {0, 5}, {1, 5}}},
        {"up and to the right", 0, 2, 2, 3, 0xFFFF, {{0, 2}, {1, 3}, {2, 3}}},
        {"steep lines step along y", 1, 0, 2, 3, 0xFFFF, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        {"a single point", 3, 3, 3, 3, 0xFFFF, {{3, 3}}},
        {"wholly off the page", -10, -1, 50, -1, 0xFFFF, {}},
    };
    // In every case the cursor ends on the given second point, even when the line is clipped or
    // wholly off the page.
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        draw_line(c.x1, c.y1, c.x2, c.y2, 4, LINE_KIND_LINE, c.style,
                  LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN | LINE_STYLE_GIVEN);
        EXPECT_EQ(lit_pixels(im), c.expected) << c.what;
        EXPECT_EQ(im.gfx_x, c.x2) << c.what;
        EXPECT_EQ(im.gfx_y, c.y2) << c.what;
    }
}

// Endpoints of ±1e30 are clipped to the viewport rather than stepped through, so the row is drawn
// from column 0 to 39. NaN or infinite endpoints are accepted silently.
TEST_F(Lines, EndPointsFarOffThePageAreClippedToTheViewport) {
    ImageRecord& im = sheet();
    draw_line(-1e30f, 10, 1e30f, 10, 2, LINE_KIND_LINE, 0,
              LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    EXPECT_TRUE(holds_box(im, {0, 10, 39, 10}, 2, 0));
    draw_line(NOT_A_NUMBER, 0, 5, INFINITE, 3, LINE_KIND_LINE, 0,
              LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    EXPECT_EQ(take_error(), 0);
}

// The corners are normalised before filling, so (30, 20)-(5, 2) fills the same 26 x 19 block as
// (5, 2)-(30, 20).
TEST_F(Lines, FilledBoxesFillTheSameBoxWhicheverWayTheCornersCome) {
    ImageRecord& im = sheet();
    draw_line(30, 20, 5, 2, 6, LINE_KIND_FILLED_BOX, 0, LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    EXPECT_TRUE(holds_box(im, {5, 2, 30, 20}, 6, 0));
    ImageRecord& again = sheet();
    draw_line(5, 2, 30, 20, 6, LINE_KIND_FILLED_BOX, 0, LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    EXPECT_TRUE(holds_box(again, {5, 2, 30, 20}, 6, 0));
}

TEST_F(Lines, TheFigure) {
    // Lines from the cursor, relative second points, a styled box outline and a filled box.
    ImageRecord& im = sheet();
    // Sets the cursor to (20, 15). The next line has no first point, so it runs from the cursor to
    // (39, 0). The line after steps from (39, 0) by (-20, 14) and ends at (19, 14).
    pset(20, 15, 1, POINT_COLOUR_GIVEN);
    draw_line(0, 0, 39, 0, 2, LINE_KIND_LINE, 0, LINE_COLOUR_GIVEN);
    draw_line(0, 0, -20, 14, 3, LINE_KIND_LINE, 0, LINE_STEP_SECOND | LINE_COLOUR_GIVEN);
    draw_line(2, 2, 17, 11, 4, LINE_KIND_BOX, 0xF0F0,
              LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN | LINE_STYLE_GIVEN);
    // With LINE_STEP_FIRST, the first corner is the cursor (17, 11), left by the box before it,
    // plus (-3, -3), which gives (14, 8).
    draw_line(-3, -3, 6, 6, 5, LINE_KIND_FILLED_BOX, 0,
              LINE_FIRST_POINT_GIVEN | LINE_STEP_FIRST | LINE_STEP_SECOND | LINE_COLOUR_GIVEN);
    draw_line(1, 28, 38, 17, 6, LINE_KIND_LINE, 0xCCCC,
              LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN | LINE_STYLE_GIVEN);
    expect_golden_text(pixel_grid(im), "graphics/data/lines.txt");
}

// A 64 x 48 sheet leaves room for the arcs and ellipses side by side. The last circle, centred on
// the bottom-left corner, checks clipping.
TEST_F(Circles, TheFigure) {
    // A circle, an ellipse either way, an arc with both radius lines, a swapped arc, and a
    // circle partly off the page.
    ImageRecord& im = sheet(64, 48);
    draw_circle(16, 16, 12, 1, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    draw_circle(16, 16, 8, 2, 0, 0, 0.5, CIRCLE_COLOUR_GIVEN | CIRCLE_ASPECT_GIVEN);
    draw_circle(16, 16, 8, 3, 0, 0, 2, CIRCLE_COLOUR_GIVEN | CIRCLE_ASPECT_GIVEN);
    draw_circle(46, 16, 12, 4, -0.5, -2.5, 0,
                CIRCLE_COLOUR_GIVEN | CIRCLE_START_GIVEN | CIRCLE_END_GIVEN);
    draw_circle(46, 36, 8, 5, 2, 1, 0, CIRCLE_COLOUR_GIVEN | CIRCLE_START_GIVEN | CIRCLE_END_GIVEN);
    draw_circle(0, 47, 10, 6, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    expect_golden_text(pixel_grid(im), "graphics/data/circles.txt");
}

// Radii 1 to 40 each get a blank 100 x 100 sheet, so the whole circle fits around (50, 50).
TEST_F(Circles, EveryStepOfACircleJoinsTheNext) {
    // No pixel of a whole circle stands alone: each has a lit neighbour on either side.
    for (int32_t radius = 1; radius <= 40; ++radius) {
        ImageRecord& im = sheet(100, 100);
        draw_circle(50, 50, radius, 1, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
        for (const auto& [x, y] : lit_pixels(im)) {
            int32_t neighbours = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if ((dx != 0 || dy != 0) && pixel_of(im, x + dx, y + dy) != 0) ++neighbours;
                }
            }
            EXPECT_GE(neighbours, 2) << "radius " << radius << " at " << x << "," << y;
        }
    }
}

// These cases use radius 0 or 0.4 at centre (20, 15). The centre pixel is lit when the arc's range
// covers a quarter-turn angle. 3.0..3.2 contains pi, 4.5..5.0 contains 4.71, and 1.5..1.6 contains
// 1.571. The ranges 3.5..4.0 and 2.0..3.0 contain none of these, so nothing is drawn.
TEST_F(Circles, ACircleShrunkToItsCentreShowsWhereTheArcHoldsAnyOfItsAngles) {
    struct Case {
        const char* what;
        double radius, start, end;
        bool lit;
    };
    const Case cases[] = {
        {"radius 0 at angle pi", 0, 3.0, 3.2, true},
        {"radius 0 away from every angle", 0, 3.5, 4.0, false},
        {"radius 0.4 at three halves of pi", 0.4, 4.5, 5.0, true},
        {"radius 0.4 at a half pi", 0.4, 1.5, 1.6, true},
        {"radius 0.4 between its angles", 0.4, 2.0, 3.0, false},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        draw_circle(20, 15, c.radius, 1, c.start, c.end, 0,
                    CIRCLE_COLOUR_GIVEN | CIRCLE_START_GIVEN | CIRCLE_END_GIVEN);
        const Pixels expected = c.lit ? Pixels{{20, 15}} : Pixels{};
        EXPECT_EQ(lit_pixels(im), expected) << c.what;
    }
}

// 0x80FFFFFF blended over opaque black once gives 0xFF7F7F7F. A pixel blended twice by overlapping
// octants would come out lighter, and the equality check would catch it.
TEST_F(Circles, ThirtyTwoBitCirclesBlendEachPixelOnce) {
    const ImageHandle handle = create_image(40, 40, 32, GIVEN);
    set_dest(handle);
    ImageRecord& im = *write_page.image;
    fill_pixels(im, 0xFF000000);
    draw_circle(20, 20, 15, 0x80FFFFFF, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    int32_t drawn = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t p = pixel_of(im, x, y);
            if (p == 0xFF000000) continue;
            ++drawn;
            EXPECT_EQ(p, 0xFF7F7F7Fu) << "at " << x << "," << y;
        }
    }
    // A radius-15 circle has a circumference of about 94 pixels, so more than 80 drawn pixels
    // shows the circle was really drawn.
    EXPECT_GT(drawn, 80);
}

TEST_F(Circles, HugeRadiiFinishAndDrawWhatLiesInTheViewport) {
    ImageRecord& im = sheet();
    // The page lies wholly inside each of these circles, so nothing is lit and the huge, infinite
    // and NaN radii raise no error.
    draw_circle(20, 15, 1e30, 1, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    draw_circle(20, 15, 1e300, 1, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    draw_circle(20, 15, INFINITE, 1, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    draw_circle(20, 15, NOT_A_NUMBER, 1, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    EXPECT_TRUE(lit_pixels(im).empty()) << "the page lies inside those circles";
    EXPECT_EQ(take_error(), 0);
    // A circle of radius 1e6 whose edge passes down column 20: about 1.6 million steps a
    // quarter, of which only those in the viewport run.
    draw_circle(20 - 1e6, 15, 1e6, 2, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    // The centre is at 20 - 1e6, so the rightmost edge is column 20. Over the 15 rows above and
    // below the centre, the edge moves in by about 15² / 2e6 ≈ 0.0001 pixel, so it stays in column
    // 20.
    EXPECT_TRUE(holds_box(im, {20, 0, 20, 29}, 2, 0));
    ImageRecord& flat = sheet();
    // Extreme aspect ratios are only required to finish without an error. The drawing itself is
    // not checked.
    draw_circle(1e9, 1e9, 1e30, 3, 0, 0, 1e-30, CIRCLE_COLOUR_GIVEN | CIRCLE_ASPECT_GIVEN);
    draw_circle(20, 15, 1e12, 3, 0, 0, 1e20, CIRCLE_COLOUR_GIVEN | CIRCLE_ASPECT_GIVEN);
    EXPECT_EQ(take_error(), 0);
    (void)flat;
}

// Angles beyond a full turn, such as 6.3 > 2π ≈ 6.283, or non-finite angles raise error 5 before
// any pixel or the cursor changes. Setting gfx_x to 1 first lets the test see that the cursor
// stayed put.
TEST_F(Circles, AnglesBeyondAFullTurnFailBeforeAnythingChanges) {
    struct Case {
        const char* what;
        double start, end;
    };
    const Case cases[] = {
        {"start beyond a turn", 6.3, 1},     {"end beyond a turn", 0, 7},
        {"negative beyond a turn", -6.3, 1}, {"NaN start", std::nan(""), 1},
        {"infinite end", 0, -INFINITE},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        im.gfx_x = 1;
        draw_circle(20, 15, 5, 1, c.start, c.end, 0,
                    CIRCLE_COLOUR_GIVEN | CIRCLE_START_GIVEN | CIRCLE_END_GIVEN);
        EXPECT_EQ(take_error(), 5) << c.what;
        EXPECT_TRUE(lit_pixels(im).empty()) << c.what;
        EXPECT_EQ(im.gfx_x, 1.0f) << c.what;
    }
}

// Paint stops only at the border colour 4. The filled box of colour 7 inside the outline is
// therefore flooded over with 2, and the whole interior 6..29 by 6..19 ends up 2.
TEST_F(Paint, AClosedBorderStopsTheFloodAndEverythingInsideIsRecoloured) {
    ImageRecord& im = sheet();
    draw_line(5, 5, 30, 20, 4, LINE_KIND_BOX, 0, LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    draw_line(10, 8, 20, 15, 7, LINE_KIND_FILLED_BOX, 0,
              LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    paint(15, 10, 2, 4, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const bool border = (x == 5 || x == 30) && y >= 5 && y <= 20;
            const bool border_row = (y == 5 || y == 20) && x >= 5 && x <= 30;
            const bool inside = x > 5 && x < 30 && y > 5 && y < 20;
            const uint32_t want = border || border_row ? 4 : inside ? 2 : 0;
            ASSERT_EQ(pixel_of(im, x, y), want) << "at " << x << "," << y;
        }
    }
    // paint leaves its fill colour as the image's draw colour.
    EXPECT_EQ(im.draw_colour, 2u);
}

// A seed on a border pixel, off the viewport, or at NaN changes nothing. A tile argument raises
// error 5.
TEST_F(Paint, StartingOnTheBorderOrOutsideTheViewportChangesNothing) {
    ImageRecord& im = sheet();
    draw_line(5, 5, 30, 20, 4, LINE_KIND_BOX, 0, LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    const std::string before = pixel_grid(im);
    paint(5, 10, 2, 4, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
    EXPECT_EQ(pixel_grid(im), before);
    paint(-1, 10, 2, 4, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
    paint(NOT_A_NUMBER, 10, 2, 4, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
    EXPECT_EQ(pixel_grid(im), before);
    paint(10, 10, 2, 4, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN | PAINT_TILE_GIVEN);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(pixel_grid(im), before);
}

// Only the fill colour is given, and the result matches the ring of 3 holding the flood: the
// corners stay 0.
TEST_F(Paint, WithoutABorderTheFillColourBoundsTheRegion) {
    // The border defaults to the fill colour: a ring of 3 holds a flood of 3.
    ImageRecord& im = sheet();
    draw_circle(20, 15, 10, 3, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    paint(20, 15, 3, 0, PAINT_FILL_GIVEN);
    EXPECT_EQ(pixel_of(im, 20, 15), 3u);
    EXPECT_EQ(pixel_of(im, 0, 0), 0u);
    EXPECT_EQ(pixel_of(im, 39, 29), 0u);
    expect_golden_text(pixel_grid(im), "graphics/data/paint.txt");
}

// The fill is semi-transparent, so a pixel visited twice, including the seed, would differ from a
// single blend_pixel of fill over background. Every interior pixel, 3..26 by 3..16, must equal
// that one blend.
TEST_F(Paint, ABlendedFloodBlendsEveryPixelOnceTheSeedIncluded) {
    const ImageHandle handle = create_image(30, 20, 32, GIVEN);
    set_dest(handle);
    ImageRecord& im = *write_page.image;
    fill_pixels(im, 0xFF204060);
    draw_line(2, 2, 27, 17, 0xFFFF0000, LINE_KIND_BOX, 0,
              LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    paint(10, 10, 0x4000FF00, 0xFFFF0000, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
    const uint32_t blended = blend_pixel(0x4000FF00, 0xFF204060);
    for (int32_t y = 3; y <= 16; ++y) {
        for (int32_t x = 3; x <= 26; ++x)
            ASSERT_EQ(pixel_of(im, x, y), blended) << "at " << x << "," << y;
    }
}

// Pixels cycle through 0..4 as (x + y) % 5, and the border colour 200 appears nowhere, so the
// flood reaches every pixel.
TEST_F(Paint, TheWholeOfALargePageFloodsFromOnePoint) {
    // A 2000 x 1500 page of stripes in other colours: everything is painted over, and the
    // visited map, enlarged for this page, is left clear for the next flood.
    const ImageHandle handle = create_image(2000, 1500, 256, GIVEN);
    set_dest(handle);
    ImageRecord& im = *write_page.image;
    for (int32_t y = 0; y < im.height; ++y) {
        for (int32_t x = 0; x < im.width; ++x)
            im.pixels[static_cast<size_t>(y) * im.width + x] = static_cast<uint8_t>((x + y) % 5);
    }
    paint(1000, 750, 9, 200, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
    EXPECT_TRUE(holds_box(im, {0, 0, 1999, 1499}, 9, 0));
    // After the first flood the page is all 9, and the second flood paints it all 11. A visited
    // mark left over from the first flood would stop it short.
    paint(3, 3, 11, 200, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
    EXPECT_TRUE(holds_box(im, {0, 0, 1999, 1499}, 11, 0));
}

// The corners are sorted, so (30, 20)-(10, 5) becomes (10, 5)-(30, 20). coord_mode 1 makes (0, 0)
// land on pixel (10, 5). Point (-1, 0) maps to (9, 5), which is outside the view and clipped.
TEST_F(Viewports, CoordinatesAreSortedAndBecomeTheOrigin) {
    ImageRecord& im = sheet();
    set_view(30, 20, 10, 5, 0, 0, VIEW_COORDINATES_GIVEN);
    EXPECT_EQ(im.view_x1, 10);
    EXPECT_EQ(im.view_y1, 5);
    EXPECT_EQ(im.view_x2, 30);
    EXPECT_EQ(im.view_y2, 20);
    EXPECT_EQ(im.coord_mode, 1);
    pset(0, 0, 1, POINT_COLOUR_GIVEN);
    pset(-1, 0, 1, POINT_COLOUR_GIVEN);
    EXPECT_EQ(lit_pixels(im), (Pixels{{10, 5}}))
        << "drawn relative to the corner, clipped to the view";
    set_view(10, 5, 30, 20, 0, 0, VIEW_COORDINATES_GIVEN | VIEW_ABSOLUTE);
    pset(12, 6, 2, POINT_COLOUR_GIVEN);
    EXPECT_EQ(pixel_of(im, 12, 6), 2u) << "absolute coordinates keep the origin at 0, 0";
    // Calling with no coordinates restores the full page as the view and coord_mode 0.
    set_view(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(im.coord_mode, 0);
    EXPECT_EQ(im.view_x2, 39);
    EXPECT_EQ(im.view_y2, 29);
}

TEST_F(Viewports, FillAndBorderFrameTheViewport) {
    ImageRecord& im = sheet();
    // The first call draws a border of 7 round the view and sets no fill. The second, on the
    // page's left edge, fills with 5 and borders with 6. The golden grid shows where the border
    // falls for each.
    set_view(1, 1, 38, 28, 0, 7, VIEW_COORDINATES_GIVEN | VIEW_BORDER_GIVEN);
    set_view(0, 10, 9, 19, 5, 6, VIEW_COORDINATES_GIVEN | VIEW_FILL_GIVEN | VIEW_BORDER_GIVEN);
    expect_golden_text(pixel_grid(im), "graphics/data/viewports.txt");
}

TEST_F(Viewports, BadArgumentsFailBeforeAnythingChanges) {
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2, presence;
    };
    // 40 exceeds the last column 39, and -1 lies above the page. Fill and absolute both need
    // coordinates.
    const Case cases[] = {
        {"off the page to the right", 0, 0, 40, 10, VIEW_COORDINATES_GIVEN},
        {"off the page above", 0, -1, 10, 10, VIEW_COORDINATES_GIVEN},
        {"a fill without coordinates", 0, 0, 0, 0, VIEW_FILL_GIVEN},
        {"absolute without coordinates", 0, 0, 0, 0, VIEW_ABSOLUTE},
    };
    // After each rejected call the view must still end at column 39, coord_mode must still be 0,
    // and no fill or border may have been drawn.
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        set_view(c.x1, c.y1, c.x2, c.y2, 3, 3, c.presence);
        EXPECT_EQ(take_error(), 5) << c.what;
        EXPECT_EQ(im.view_x2, 39) << c.what;
        EXPECT_EQ(im.coord_mode, 0) << c.what;
        EXPECT_TRUE(lit_pixels(im).empty()) << c.what;
    }
}

// Screen 12 is 640 x 480. In window 0..10 with y upward, (0, 0) maps to the bottom-left pixel (0,
// 479) and (10, 10) to (639, 0).
TEST_F(Windows, TheYAxisPointsUpUnlessScreenOrientationIsAsked) {
    screen(12);
    set_window(0, 0, 10, 10, WINDOW_COORDINATES_GIVEN);
    pset(0, 0, 3, POINT_COLOUR_GIVEN);
    EXPECT_EQ(pixel_of(page(0), 0, 479), 3u) << "(0, 0) is the bottom-left pixel";
    pset(10, 10, 4, POINT_COLOUR_GIVEN);
    EXPECT_EQ(pixel_of(page(0), 639, 0), 4u);
    set_window(0, 0, 10, 10, WINDOW_COORDINATES_GIVEN | WINDOW_SCREEN_ORIENTATION);
    pset(0, 0, 5, POINT_COLOUR_GIVEN);
    EXPECT_EQ(pixel_of(page(0), 0, 0), 5u);
    // coord_mode 2 marks an active window mapping.
    EXPECT_EQ(page(0).coord_mode, 2);
}

// On a 41 x 31 sheet with window -1..1 and y upward, (1, -1) is the bottom-right pixel (40, 30).
// Once the view is 10..30 by 10..20, the same window spans the view instead, so (-1, 1) maps to
// (10, 10) and (1, -1) to (30, 20).
TEST_F(Windows, AViewportChangeRemapsTheWindowAndTheCursorFollows) {
    ImageRecord& im = sheet(41, 31);
    set_window(-1, -1, 1, 1, WINDOW_COORDINATES_GIVEN);
    pset(1, -1, 1, POINT_COLOUR_GIVEN);
    EXPECT_EQ(pixel_of(im, 40, 30), 1u);
    set_view(10, 10, 30, 20, 0, 0, VIEW_COORDINATES_GIVEN);
    pset(-1, 1, 2, POINT_COLOUR_GIVEN);
    pset(1, -1, 3, POINT_COLOUR_GIVEN);
    EXPECT_EQ(pixel_of(im, 10, 10), 2u);
    EXPECT_EQ(pixel_of(im, 30, 20), 3u);
    // Back to no mapping: the cursor becomes the physical point it stood on.
    set_window(0, 0, 0, 0, 0);
    EXPECT_EQ(im.coord_mode, 1);
    EXPECT_FLOAT_EQ(im.gfx_x, 20.0f);
    EXPECT_FLOAT_EQ(im.gfx_y, 10.0f);
    // A mapping that is the identity counts as none.
    set_view(0, 0, 0, 0, 0, 0, 0);
    // On the full 41 x 31 page, window 0..40 by 0..30 with screen orientation maps each unit to
    // one pixel. It is treated as no window, so coord_mode is 0.
    set_window(0, 0, 40, 30, WINDOW_COORDINATES_GIVEN | WINDOW_SCREEN_ORIENTATION);
    EXPECT_EQ(im.coord_mode, 0);
}

TEST_F(Windows, DegenerateCornersAndOrientationAloneFail) {
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        int32_t presence;
    };
    const Case cases[] = {
        {"equal x", 3, 0, 3, 10, WINDOW_COORDINATES_GIVEN},
        {"equal y", 0, 2, 10, 2, WINDOW_COORDINATES_GIVEN},
        {"orientation without corners", 0, 0, 10, 10, WINDOW_SCREEN_ORIENTATION},
        {"NaN corner", NOT_A_NUMBER, 0, 10, 10, WINDOW_COORDINATES_GIVEN},
        {"infinite corner", 0, 0, INFINITE, 10, WINDOW_COORDINATES_GIVEN},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        set_window(c.x1, c.y1, c.x2, c.y2, c.presence);
        EXPECT_EQ(take_error(), 5) << c.what;
        EXPECT_EQ(im.coord_mode, 0) << c.what;
    }
}

// The text mode raises error 5 for every graphics statement. The page's bytes for 80 x 25 cells,
// two per cell, are compared before and after so that no statement writes into them.
TEST_F(GraphicsErrors, TextPagesRefuseEveryStatementAndKeepTheirCells) {
    struct Case {
        const char* what;
        void (*call)();
    };
    const Case cases[] = {
        {"pset", [] { pset(1, 1, 1, 0); }},
        {"preset", [] { preset(1, 1, 1, 0); }},
        {"point_colour", [] { point_colour(1, 1); }},
        {"point_cursor", [] { point_cursor(0); }},
        {"draw_line",
         [] { draw_line(0, 0, 5, 5, 1, LINE_KIND_FILLED_BOX, 0, LINE_FIRST_POINT_GIVEN); }},
        {"draw_circle", [] { draw_circle(5, 5, 3, 1, 0, 0, 0, 0); }},
        {"paint", [] { paint(1, 1, 1, 1, 0); }},
        {"set_view", [] { set_view(1, 1, 2, 2, 1, 1, VIEW_COORDINATES_GIVEN); }},
        {"set_window", [] { set_window(0, 0, 1, 1, WINDOW_COORDINATES_GIVEN); }},
    };
    for (const Case& c : cases) {
        // Each case re-enters screen 0, so one case's error cannot carry into the next case's
        // snapshot.
        screen(0);
        const std::vector<uint8_t> before(page(0).pixels, page(0).pixels + 80 * 25 * 2);
        c.call();
        EXPECT_EQ(take_error(), 5) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(page(0).pixels, page(0).pixels + 80 * 25 * 2), before)
            << c.what;
    }
}

// With error 6 already pending, every statement returns without drawing or changing coordinates.
// take_error still yields 6, so none of them replaced it.
TEST_F(GraphicsErrors, APendingErrorStopsEveryStatement) {
    ImageRecord& im = sheet();
    raise_error(6);
    pset(1, 1, 1, POINT_COLOUR_GIVEN);
    draw_line(0, 0, 5, 5, 1, LINE_KIND_FILLED_BOX, 0, LINE_FIRST_POINT_GIVEN);
    draw_circle(5, 5, 3, 1, 0, 0, 0, 0);
    paint(1, 1, 1, 1, 0);
    set_view(1, 1, 2, 2, 1, 1, VIEW_COORDINATES_GIVEN);
    set_window(0, 0, 1, 1, WINDOW_COORDINATES_GIVEN);
    EXPECT_EQ(take_error(), 6);
    EXPECT_TRUE(lit_pixels(im).empty());
    EXPECT_EQ(im.coord_mode, 0);
}

// Line kinds outside the defined range, here 3 and -1, raise error 5.
TEST_F(GraphicsErrors, BadLineKindsFail) {
    sheet();
    draw_line(0, 0, 5, 5, 1, 3, 0, LINE_FIRST_POINT_GIVEN);
    EXPECT_EQ(take_error(), 5);
    draw_line(0, 0, 5, 5, 1, -1, 0, LINE_FIRST_POINT_GIVEN);
    EXPECT_EQ(take_error(), 5);
}

// The graphics statements: points, lines and boxes, circles, ellipses and arcs, flood fill,
// and the viewport and window statements, all drawing on the write page.
//
// Program coordinates pass through the write page's coordinate mapping (the viewport
// origin, and the window mapping when one is set) and are rounded to the nearest pixel with
// ties to even. Drawing is clipped to the graphics viewport. A statement moves the graphics
// cursor to the last point it names and keeps its colour in draw_colour; the colour
// defaults to the page's foreground.
//
// Every statement returns at once while an error is pending, fails with 5 on a text page,
// and checks its arguments before anything changes. Optional arguments come with a
// presence mask whose bits are named below. The plain and clipped pixel stores, the
// blending of 32-bit images and the filled boxes live in the screen layer
// (runtime/screen/pixels.h), which text and clearing also draw with. Program thread only.
#pragma once

#include <cstdint>

#include "runtime/core/program.h"

// pset and preset presence bits.
inline constexpr int32_t POINT_STEP = 1;  // the point is relative to the graphics cursor
inline constexpr int32_t POINT_COLOUR_GIVEN = 2;

// draw_line presence bits.
inline constexpr int32_t LINE_FIRST_POINT_GIVEN = 1;
inline constexpr int32_t LINE_STEP_SECOND = 2;  // the second point is relative to the first
inline constexpr int32_t LINE_STEP_FIRST = 4;   // the first point is relative to the cursor
inline constexpr int32_t LINE_COLOUR_GIVEN = 8;
inline constexpr int32_t LINE_STYLE_GIVEN = 16;

// draw_line kinds.
inline constexpr int32_t LINE_KIND_LINE = 0;
inline constexpr int32_t LINE_KIND_BOX = 1;
inline constexpr int32_t LINE_KIND_FILLED_BOX = 2;

// The style of an unstyled line: every pixel drawn.
inline constexpr int32_t LINE_STYLE_SOLID = 0xFFFF;

// draw_circle presence bits.
inline constexpr int32_t CIRCLE_STEP = 1;
inline constexpr int32_t CIRCLE_COLOUR_GIVEN = 2;
inline constexpr int32_t CIRCLE_START_GIVEN = 4;
inline constexpr int32_t CIRCLE_END_GIVEN = 8;
inline constexpr int32_t CIRCLE_ASPECT_GIVEN = 16;

// paint presence bits.
inline constexpr int32_t PAINT_STEP = 1;
inline constexpr int32_t PAINT_FILL_GIVEN = 2;
inline constexpr int32_t PAINT_BORDER_GIVEN = 4;
inline constexpr int32_t PAINT_TILE_GIVEN = 8;  // a tile pattern, which is refused

// set_view presence bits.
inline constexpr int32_t VIEW_COORDINATES_GIVEN = 1;
inline constexpr int32_t VIEW_ABSOLUTE = 2;  // graphics coordinates stay absolute
inline constexpr int32_t VIEW_FILL_GIVEN = 4;
inline constexpr int32_t VIEW_BORDER_GIVEN = 8;

// set_window presence bits.
inline constexpr int32_t WINDOW_COORDINATES_GIVEN = 1;
inline constexpr int32_t WINDOW_SCREEN_ORIENTATION = 2;  // y grows downwards, as on screen

// A full turn in radians: the default end angle of an arc and the largest angle allowed.
inline constexpr double FULL_TURN_RADIANS = 6.283185307179586;

// Sets the graphics cursor to (x, y) (relative with POINT_STEP) and plots that point in
// colour (default fg) when it lies in the viewport.
void pset(float x, float y, uint32_t colour, int32_t presence);

// As pset, with the background colour as the default.
void preset(float x, float y, uint32_t colour, int32_t presence);

// The colour of the source image's pixel at the mapped (x, y), or -1 outside its viewport.
int64_t point_colour(float x, float y);

// The graphics cursor: n = 0, 1 its x, y in pixels of the window mapping; 2, 3 its x, y in
// program coordinates; any other n fails with 5.
double point_cursor(int32_t n);

// A styled line (kind 0), a box outline (1) or a filled box (2) from the first point (the
// graphics cursor when absent) to the second, which becomes the graphics cursor.
void draw_line(float x1, float y1, float x2, float y2, uint32_t colour, int32_t kind, int32_t style,
               int32_t presence);

// A circle, ellipse or arc around (x, y) (relative with CIRCLE_STEP); a negative angle also
// draws the radius to its end of the arc; an angle beyond a full turn fails with 5.
void draw_circle(double x, double y, double radius, uint32_t colour, double start, double end,
                 double aspect, int32_t presence);

// Floods the region around (x, y) bounded by the border colour (default: the fill colour)
// with the fill colour (default fg); a tile pattern fails with 5.
void paint(float x, float y, uint32_t fill, uint32_t border, int32_t presence);

// The graphics viewport: the pixel box (x1, y1)-(x2, y2), which must lie on the page, or
// the whole page without coordinates; optionally filled and framed just outside.
void set_view(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill, uint32_t border,
              int32_t presence);

// The window mapping of the viewport onto (x1, y1)-(x2, y2), with the y axis upwards
// unless WINDOW_SCREEN_ORIENTATION; without coordinates, no mapping.
void set_window(float x1, float y1, float x2, float y2, int32_t presence);

// ---------------------------------------------------------------------------------------
// Graphics blocks: a rectangle of pixels saved into program memory and drawn back. A block
// is the bytes from an array element to the array's end (array_element_bytes), laid out
// as a width word, a height and the rows in the layout of the page's pixel depth.
// ---------------------------------------------------------------------------------------

// get_block option bits.
inline constexpr int32_t GET_FIRST_RELATIVE = 1;   // the first point is relative to the cursor
inline constexpr int32_t GET_SECOND_RELATIVE = 2;  // the second point is relative to the first
inline constexpr int32_t GET_MAY_LEAVE_IMAGE = 4;  // pixels off the image take the fill colour

// put_block option bits.
inline constexpr int32_t PUT_RELATIVE = 1;        // the point is relative to the cursor
inline constexpr int32_t PUT_MAY_LEAVE_PAGE = 2;  // pixels off the page are skipped
inline constexpr int32_t PUT_KEY_GIVEN = 4;       // pixels of the key colour are skipped

// put_block actions.
inline constexpr int32_t PUT_XOR = 0;
inline constexpr int32_t PUT_REPLACE = 1;
inline constexpr int32_t PUT_INVERTED = 2;  // NOT value AND the page's colour mask
inline constexpr int32_t PUT_AND = 3;
inline constexpr int32_t PUT_OR = 4;
inline constexpr int32_t PUT_XOR_CLASSIC = 5;  // the classic statement's default, as 0

// The bytes a block of w x h pixels (each at most 65,535) takes on a page of bits_per_pixel,
// header included; -1 for a depth that has no block layout.
int64_t block_size(int32_t bits_per_pixel, int64_t w, int64_t h);

// Saves the rectangle (x1, y1)-(x2, y2) of the source image into block; fails with 5 off
// the image (unless GET_MAY_LEAVE_IMAGE), on a text page or when the block is too small.
void get_block(float x1, float y1, float x2, float y2, ArrayElementBytes block, int32_t fill,
               int32_t options);

// Draws block at (x, y) on the write page by action; fails with 5 for a block that is
// short, has a width word the page cannot use, or leaves the page (unless
// PUT_MAY_LEAVE_PAGE), with the page left as it was.
void put_block(float x, float y, ArrayElementBytes block, int32_t action, int32_t key,
               int32_t options);

// ---------------------------------------------------------------------------------------
// The turtle-drawing statement
// ---------------------------------------------------------------------------------------
struct StrDesc;

// Strings run through X that one call may hold saved at once; one more fails with 6.
inline constexpr int32_t DRAW_STRING_STACK_LEVELS = 8192;

// The work strings run through X may do in one call: a unit a command, a pixel of a line's
// length, a page pixel a fill. Beyond it the call fails with 6, so that strings that each
// run the next many times end in an error rather than a practically endless call.
inline constexpr int64_t DRAW_NESTED_WORK_PER_CALL = 67108864;

// Draws the command string with the pen starting at the graphics cursor of the write page,
// in its draw_colour, turned by draw_angle and scaled by draw_scale; the pen ends as the
// new cursor. A bad command fails with 5 (nesting too deep with 6), leaving the cursor.
void draw_commands(const StrDesc* commands);

// What the graphics statements share: finding the page they draw on, the clipped and
// styled line in pixels, and the physical position of the graphics cursor.
#pragma once

#include <cstdint>

struct ImageRecord;

// The write page when a graphics statement may draw on it. Null while an error is pending;
// null after raising 5 when there is no write page or it is a text page.
ImageRecord* graphics_page();

// The line from (x1, y1) to (x2, y2) in pixels of page, clipped to its viewport, in
// colour, lighting the pixels whose bit of the 16-bit style is set (the leftmost bit
// first, repeating every 16 pixels from the unclipped start).
void draw_pixel_line(ImageRecord& page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     uint32_t colour, uint32_t style);

// A double as the single-precision cursor holds it; beyond the singles' range it becomes
// an infinity of its sign rather than an undefined conversion.
float to_single(double value);

// A program coordinate of the graphics cursor turned into the window mapping's pixels
// (before the viewport origin), unrounded; as it is without a window mapping.
double physical_x(const ImageRecord& page, double x);
double physical_y(const ImageRecord& page, double y);

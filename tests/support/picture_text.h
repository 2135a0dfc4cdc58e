// Pictures as text for golden files: small drawings as a grid of one character a pixel,
// whole frames as runs of colours, so that a change shows as a readable diff.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/screen_reader.h"

struct ImageRecord;

// A 1-byte-pixel image, one row a line: '.' for colour 0, then 1-9, a-z, A-Z for colours
// 1 to 61, '#' for any higher one; framed by a "picture <width>x<height>" line.
std::string pixel_grid(const ImageRecord& image);

// A width x height picture of 0xAARRGGBB pixels: a "picture <width>x<height>" line, one
// "colour <n> #AARRGGBB" line for each colour in order of first appearance, then each row
// as runs "<count>x<n>" (consecutive equal rows as "rows <first>-<last>: ...").
std::string picture_runs(int32_t width, int32_t height, const PixelReader& pixel);

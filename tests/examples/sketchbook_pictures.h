// What the sketchbook tests share: the two pictures' captions and golden files, and a
// picture of 0xAARRGGBB pixels as golden text, alpha ignored (a window capture has none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "examples/sketchbook/sketchbook.h"
#include "tests/support/picture_text.h"

struct SketchbookPicture {
    const char* caption;
    const char* golden;  // under tests/
};

inline constexpr SketchbookPicture SKETCHBOOK_PICTURES[] = {
    {SKETCHBOOK_NIGHT_CAPTION, "examples/data/sketchbook_night.txt"},
    {SKETCHBOOK_GLASS_CAPTION, "examples/data/sketchbook_glass.txt"},
};

// The captions stand from the third column of the first row.
inline std::string caption_row(const char* caption) {
    return std::string("  ") + caption;
}

inline std::string opaque_picture(int32_t width, int32_t height,
                                  const std::vector<uint32_t>& pixels) {
    return picture_runs(width, height, [&](int32_t x, int32_t y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] | 0xFF000000u;
    });
}

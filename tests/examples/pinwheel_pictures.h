// What the pinwheel tests share: the first frame's caption and golden file, and a frame
// of 0xAARRGGBB pixels as golden text, alpha ignored (a window capture has none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "examples/pinwheel/pinwheel.h"
#include "tests/support/picture_text.h"

inline constexpr const char* PINWHEEL_GOLDEN = "examples/data/pinwheel_first_frame.txt";

// The captions stand from the third column of the first row.
inline std::string pinwheel_caption_row(const char* caption) {
    return std::string("  ") + caption;
}

inline std::string pinwheel_picture(int32_t width, int32_t height,
                                    const std::vector<uint32_t>& pixels) {
    return picture_runs(width, height, [&](int32_t x, int32_t y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] | 0xFF000000u;
    });
}

// How many pixels differ between two frames of the same size.
inline int64_t pinwheel_pixels_changed(const std::vector<uint32_t>& a,
                                       const std::vector<uint32_t>& b) {
    int64_t changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        changed += (a[i] | 0xFF000000u) != (b[i] | 0xFF000000u);
    return changed;
}

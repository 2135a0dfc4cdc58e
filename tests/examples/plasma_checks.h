// What the plasma's tests check in a picture of its screen, whether the picture is a
// composed frame or a screenshot of the window.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

inline constexpr int32_t PLASMA_WIDTH = 640;
inline constexpr int32_t PLASMA_HEIGHT = 400;

// What is wrong with a plasma picture of width x height pixels (0x..RRGGBB), or empty: the
// screen's size, every picture pixel shown as a 2 x 2 square, and a plasma of many colours
// rather than a blank screen.
inline std::string plasma_picture_problem(int32_t width, int32_t height,
                                          const std::vector<uint32_t>& pixels) {
    if (width != PLASMA_WIDTH || height != PLASMA_HEIGHT) {
        return "a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
    }
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < height; y += 2) {
        for (int32_t x = 0; x < width; x += 2) {
            const size_t at = static_cast<size_t>(y) * width + x;
            const uint32_t colour = pixels[at] & 0xFFFFFF;
            if ((pixels[at + 1] & 0xFFFFFF) != colour ||
                (pixels[at + width] & 0xFFFFFF) != colour ||
                (pixels[at + width + 1] & 0xFFFFFF) != colour) {
                return "the pixel at " + std::to_string(x) + ", " + std::to_string(y) +
                       " is not doubled";
            }
            colours.insert(colour);
        }
    }
    if (colours.size() < 64) return std::to_string(colours.size()) + " colours only";
    return {};
}

// The number of pixels that differ between two pictures of the same size.
inline int64_t plasma_pixels_changed(const std::vector<uint32_t>& a,
                                     const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return static_cast<int64_t>(a.size() + b.size());
    int64_t changed = 0;
    for (size_t n = 0; n < a.size(); ++n)
        changed += (a[n] & 0xFFFFFF) != (b[n] & 0xFFFFFF);
    return changed;
}

// Screenshots of a window on a test X server, taken the way a person would take them (the
// xwd tool) and turned into 0xAARRGGBB pixels that the screen reader and pixel comparisons
// take directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/screen_reader.h"

struct Screenshot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, row by row from the top left

    uint32_t at(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    bool operator==(const Screenshot&) const = default;
};

// Decodes an XWD dump of a TrueColor window (24 or 32 bits per pixel, either byte order);
// false, with the reason in *error, for anything else.
bool parse_xwd(const std::string& data, Screenshot* shot, std::string* error);

// Dumps window of the display named display_name (":N") with xwd and decodes it. The
// window must lie wholly on the screen; false, with the reason in *error, otherwise.
bool take_screenshot(const std::string& display_name, unsigned long window, Screenshot* shot,
                     std::string* error);

// Takes screenshots until done(shot) holds or timeout_ms has passed; returns whether it
// held, with the last screenshot in *shot.
bool wait_for_screenshot(const std::string& display_name, unsigned long window,
                         const std::function<bool(const Screenshot&)>& done, int timeout_ms,
                         Screenshot* shot);

// Reads a screenshot as text drawn in font (see read_cells).
ScreenText read_screenshot(const Screenshot& shot, int32_t font);

// The number of pixels in which two pictures of the same size differ (all of them when the
// sizes differ); the colours' alpha bytes are ignored.
int64_t differing_pixels(const Screenshot& a, int32_t width, int32_t height,
                         const std::vector<uint32_t>& b);

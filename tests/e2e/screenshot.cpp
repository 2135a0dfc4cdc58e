/*
 * Takes a window's picture with the xwd tool and decodes the XWD dump into 0xFFRRGGBB pixels.
 * take_screenshot runs xwd into a temporary file and hands the bytes to parse_xwd;
 * wait_for_screenshot repeats that until a predicate holds. read_screenshot and differing_pixels
 * then work on the decoded picture.
 */
#include "tests/e2e/screenshot.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/wall_clock.h"

namespace {

constexpr int XWD_TIMEOUT_MS = 20000;
constexpr uint32_t XWD_FILE_VERSION = 7;
constexpr uint32_t Z_PIXMAP = 2;
constexpr size_t XWD_HEADER_FIELDS = 25;
// Each colour-map entry after the header takes this many bytes; they are skipped to reach the
// pixels.
constexpr size_t XWD_COLOUR_BYTES = 12;

// The header is 25 big-endian 32-bit fields; these are the ones a TrueColor dump needs.
enum XwdField : size_t {
    FIELD_HEADER_BYTES = 0,
    FIELD_FILE_VERSION = 1,
    FIELD_PIXMAP_FORMAT = 2,
    FIELD_PIXMAP_WIDTH = 4,
    FIELD_PIXMAP_HEIGHT = 5,
    FIELD_BYTE_ORDER = 7,
    FIELD_BITS_PER_PIXEL = 11,
    FIELD_BYTES_PER_LINE = 12,
    FIELD_RED_MASK = 14,
    FIELD_GREEN_MASK = 15,
    FIELD_BLUE_MASK = 16,
    FIELD_COLOUR_COUNT = 19,
};

// The caller must keep offset + 4 within data; parse_xwd checks the header's length first.
uint32_t big_endian_at(const std::string& data, size_t offset) {
    const auto byte = [&](size_t n) {
        return static_cast<uint32_t>(static_cast<uint8_t>(data[offset + n]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Counts the mask's trailing zero bits, e.g. 0x00FF0000 gives 16; a zero mask gives 0.
int shift_of(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

bool parse_xwd(const std::string& data, Screenshot* shot, std::string* error) {
    if (data.size() < XWD_HEADER_FIELDS * 4) {
        *error = "the dump is shorter than its header";
        return false;
    }
    uint32_t field[XWD_HEADER_FIELDS];
    for (size_t n = 0; n < XWD_HEADER_FIELDS; ++n)
        field[n] = big_endian_at(data, n * 4);
    const uint32_t bits = field[FIELD_BITS_PER_PIXEL];
    if (field[FIELD_FILE_VERSION] != XWD_FILE_VERSION || field[FIELD_PIXMAP_FORMAT] != Z_PIXMAP ||
        (bits != 24 && bits != 32)) {
        *error = "not a 24 or 32-bit ZPixmap dump";
        return false;
    }
    const size_t width = field[FIELD_PIXMAP_WIDTH];
    const size_t height = field[FIELD_PIXMAP_HEIGHT];
    const size_t line = field[FIELD_BYTES_PER_LINE];
    const size_t step = bits / 8;
    // Pixels follow the header and the colour map, e.g. a 100-byte header with 2 colours puts them
    // at 124.
    const size_t start = field[FIELD_HEADER_BYTES] + field[FIELD_COLOUR_COUNT] * XWD_COLOUR_BYTES;
    // Each row must hold width pixels, and every row must lie inside the dump.
    if (line < width * step || start + line * height > data.size()) {
        *error = "the dump is shorter than its pixels";
        return false;
    }
    // A nonzero byte order means the most significant byte comes first in each pixel.
    const bool most_significant_first = field[FIELD_BYTE_ORDER] != 0;
    const uint32_t masks[3] = {field[FIELD_RED_MASK], field[FIELD_GREEN_MASK],
                               field[FIELD_BLUE_MASK]};
    shot->width = static_cast<int32_t>(width);
    shot->height = static_cast<int32_t>(height);
    shot->pixels.assign(width * height, 0);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const size_t at = start + y * line + x * step;
            uint32_t value = 0;
            for (size_t n = 0; n < step; ++n) {
                const auto byte = static_cast<uint32_t>(static_cast<uint8_t>(data[at + n]));
                // With step 3 and most significant first, bytes 0x12 0x34 0x56 give 0x123456.
                value |= most_significant_first ? byte << (8 * (step - 1 - n)) : byte << (8 * n);
            }
            uint32_t colour = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                colour |= ((value & masks[c]) >> shift_of(masks[c]) & 0xFF) << (16 - 8 * c);
            shot->pixels[y * width + x] = colour;
        }
    }
    return true;
}

bool take_screenshot(const std::string& display_name, unsigned long window, Screenshot* shot,
                     std::string* error) {
    // mkstemp fills in the XXXXXX; the descriptor is closed at once because xwd writes the file by
    // its path.
    char path[] = "/tmp/gravewick-shot-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        *error = "no temporary file";
        return false;
    }
    close(fd);
    char id[32];
    // xwd takes the window id in hexadecimal.
    std::snprintf(id, sizeof id, "0x%lx", window);
    ChildProcess xwd("/usr/bin/xwd",
                     {"-display", display_name, "-id", id, "-silent", "-out", path});
    const ChildResult result = xwd.wait(XWD_TIMEOUT_MS);
    // The file is read and unlinked before the result is checked, so it is removed whether or not
    // xwd succeeded.
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    if (!result.exited || result.exit_code != 0) {
        *error = "xwd failed: " + result.output;
        return false;
    }
    return parse_xwd(data, shot, error);
}

bool wait_for_screenshot(const std::string& display_name, unsigned long window,
                         const std::function<bool(const Screenshot&)>& done, int timeout_ms,
                         Screenshot* shot) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        std::string error;
        // A failed screenshot counts as not done; the loop retries every 50 ms until the deadline.
        if (take_screenshot(display_name, window, shot, &error) && done(*shot)) return true;
        if (now_ms() >= deadline) return false;
        sleep_ms(50);
    }
}

ScreenText read_screenshot(const Screenshot& shot, int32_t font) {
    return read_cells(shot.width, shot.height, font,
                      [&shot](int32_t x, int32_t y) { return shot.at(x, y); });
}

int64_t differing_pixels(const Screenshot& a, int32_t width, int32_t height,
                         const std::vector<uint32_t>& b) {
    // Pictures of different sizes count every pixel of the expected size as differing.
    if (a.width != width || a.height != height || b.size() != a.pixels.size()) {
        return static_cast<int64_t>(width) * height;
    }
    int64_t count = 0;
    for (size_t n = 0; n < b.size(); ++n)
        if (((a.pixels[n] ^ b[n]) & 0x00FFFFFFu) != 0) ++count;
    return count;
}

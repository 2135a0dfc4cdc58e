/*
 * Renders pictures as text for golden comparisons. pixel_grid maps each 1-byte pixel to one
 * symbol. picture_runs run-length encodes each row of 32-bit colours, numbering colours in order
 * of first appearance. It then folds identical consecutive rows into one line. Both outputs start
 * with the same header line.
 */
#include "tests/support/picture_text.h"

#include <cstdio>
#include <map>
#include <vector>

#include "runtime/screen/images.h"

namespace {

constexpr char GRID_SYMBOLS[] = ".123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string header(int32_t width, int32_t height) {
    return "picture " + std::to_string(width) + "x" + std::to_string(height) + "\n";
}

}  // namespace

std::string pixel_grid(const ImageRecord& image) {
    std::string text = header(image.width, image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t value = image.pixels[static_cast<size_t>(y) * image.width + x];
            // sizeof counts the terminating null, hence the minus one; any value past the last
            // symbol prints as '#'.
            text += value < sizeof(GRID_SYMBOLS) - 1 ? GRID_SYMBOLS[value] : '#';
        }
        text += '\n';
    }
    return text;
}

std::string picture_runs(int32_t width, int32_t height, const PixelReader& pixel) {
    std::map<uint32_t, int32_t> numbers;
    std::string legend;
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        int32_t x = 0;
        while (x < width) {
            const uint32_t colour = pixel(x, y);
            int32_t count = 1;
            while (x + count < width && pixel(x + count, y) == colour)
                ++count;
            // A new colour is numbered with the map's size before insertion, so the first colour
            // seen is 0 and the next is 1. A repeated colour keeps its number and adds no legend
            // line.
            auto [at, added] = numbers.emplace(colour, static_cast<int32_t>(numbers.size()));
            if (added) {
                char line[40];
                std::snprintf(line, sizeof line, "colour %d #%08X\n", at->second, colour);
                legend += line;
            }
            row +=
                (row.empty() ? "" : " ") + std::to_string(count) + "x" + std::to_string(at->second);
            x += count;
        }
        rows.push_back(row);
    }
    std::string text = header(width, height) + legend;
    for (int32_t y = 0; y < height;) {
        int32_t last = y;
        // Rows compare as their run strings, so rows 3 to 7 that all read "320x0" become one line,
        // "rows 3-7: 320x0".
        while (last + 1 < height && rows[last + 1] == rows[y])
            ++last;
        text += last == y ? "row " + std::to_string(y)
                          : "rows " + std::to_string(y) + "-" + std::to_string(last);
        text += ": " + rows[y] + "\n";
        y = last + 1;
    }
    return text;
}

// The stretching copy that fits any image to the printable area.
#include <cmath>
#include <vector>

#include "runtime/files/printing.h"

namespace {

// How far outside the first and last source pixels the mapping starts and ends: just
// short of a half, so that the end pixels take their share without rounding past them.
constexpr double END_REACH = 0.499999;

}  // namespace

void stretch_positions(int32_t source_size, int32_t destination_size, int32_t* positions) {
    const double start = -END_REACH;
    const double end = (source_size - 1) + END_REACH;
    const double step = destination_size > 1 ? (end - start) / (destination_size - 1) : 0.0;
    // Each position adds the step to the previous value rather than multiplying, so that
    // every printer rounds its way along the row the same way.
    double value = start;
    for (int32_t i = 0; i < destination_size; ++i) {
        // nearbyint rounds halves to even in the default rounding mode.
        positions[i] = static_cast<int32_t>(std::nearbyint(value));
        value += step;
    }
}

void stretch_copy(const StretchSource& source, uint32_t* destination, int32_t width,
                  int32_t height) {
    if (source.pixels == nullptr || source.width < 1 || source.height < 1 || width < 1 ||
        height < 1) {
        return;
    }
    std::vector<int32_t> columns(static_cast<size_t>(width));
    std::vector<int32_t> rows(static_cast<size_t>(height));
    if (source.width == width && source.height == height) {
        for (int32_t i = 0; i < width; ++i)
            columns[static_cast<size_t>(i)] = i;
        for (int32_t i = 0; i < height; ++i)
            rows[static_cast<size_t>(i)] = i;
    } else {
        stretch_positions(source.width, width, columns.data());
        stretch_positions(source.height, height, rows.data());
    }
    const size_t source_stride = static_cast<size_t>(source.width) * source.bytes_per_pixel;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source_row = source.pixels + rows[static_cast<size_t>(y)] * source_stride;
        uint32_t* out = destination + static_cast<size_t>(y) * width;
        if (source.bytes_per_pixel == 4) {
            const auto* row32 = reinterpret_cast<const uint32_t*>(source_row);
            for (int32_t x = 0; x < width; ++x)
                out[x] = row32[columns[static_cast<size_t>(x)]];
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t index = source_row[columns[static_cast<size_t>(x)]];
            if (index == source.transparent) continue;
            out[x] = source.palette[index];
        }
    }
}

// Graphics blocks: get_block saves a rectangle of the source image into program memory and
// put_block draws such a block on the write page with one of five actions.
//
// Both go row by row through one buffer of pixel values: get_block reads a row of the page
// (the fill colour off the image) into it and packs it into the depth's layout, put_block
// unpacks a row of the block into it and combines it with the page. The buffer is kept
// between calls; a row is at most 65,535 pixels.
//
// Every check comes before the first byte changes, so a refused call leaves block and page
// as they were. Sizes are worked out in 64 bits from 16-bit words and checked against the
// block's byte count, so a lying header can never lead a read or write past either.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/graphics/private/drawing.h"
#include "runtime/screen/images.h"
#include "runtime/screen/pixels.h"

namespace {

constexpr int64_t BLOCK_HEADER_BYTES = 4;
constexpr int64_t BLOCK_WORD_LIMIT = 0xFFFF;

std::vector<uint32_t> row_values;

uint32_t depth_mask(int32_t depth) {
    return depth >= 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
}

// The width word that stands for w pixels at depth: bits on 2- and 8-bit pages.
int64_t width_word(int32_t depth, int64_t w) {
    if (depth == 2) return 2 * w;
    if (depth == 8) return 8 * w;
    return w;
}

int64_t row_bytes(int32_t depth, int64_t w) {
    switch (depth) {
        case 1:
            return (w + 7) / 8;
        case 2:
            return (2 * w + 7) / 8;
        case 4:
            return 4 * ((w + 7) / 8);
        case 8:
            return w;
        case 32:
            return 4 * w;
        default:
            return -1;
    }
}

uint32_t* values_for(int64_t w) {
    if (row_values.size() < static_cast<size_t>(w)) row_values.resize(static_cast<size_t>(w));
    return row_values.data();
}

// Packs w values into one row of the depth's layout; the bits after the last pixel are 0.
void pack_row(const uint32_t* values, int32_t depth, int32_t w, uint8_t* out) {
    switch (depth) {
        case 1:
        case 2: {
            const int32_t per_byte = 8 / depth;
            const int32_t bytes = static_cast<int32_t>(row_bytes(depth, w));
            for (int32_t j = 0; j < bytes; ++j) {
                const int32_t n = std::min(per_byte, w - j * per_byte);
                uint32_t b = 0;
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t v = values[j * per_byte + i];
                    const uint32_t bits = depth == 1 ? (v != 0 ? 1u : 0u) : v & 3;
                    b |= bits << (8 - depth - depth * i);
                }
                out[j] = static_cast<uint8_t>(b);
            }
            return;
        }
        case 4: {
            const int32_t plane = (w + 7) / 8;
            for (int32_t j = 0; j < plane; ++j) {
                const int32_t n = std::min(8, w - j * 8);
                uint32_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t v = values[j * 8 + i];
                    const int32_t s = 7 - i;
                    b0 |= (v & 1) << s;
                    b1 |= (v >> 1 & 1) << s;
                    b2 |= (v >> 2 & 1) << s;
                    b3 |= (v >> 3 & 1) << s;
                }
                out[j] = static_cast<uint8_t>(b0);
                out[plane + j] = static_cast<uint8_t>(b1);
                out[2 * plane + j] = static_cast<uint8_t>(b2);
                out[3 * plane + j] = static_cast<uint8_t>(b3);
            }
            return;
        }
        case 8:
            for (int32_t i = 0; i < w; ++i)
                out[i] = static_cast<uint8_t>(values[i]);
            return;
        default:
            for (int32_t i = 0; i < w; ++i) {
                const uint32_t v = values[i];
                out[4 * i] = static_cast<uint8_t>(v);
                out[4 * i + 1] = static_cast<uint8_t>(v >> 8);
                out[4 * i + 2] = static_cast<uint8_t>(v >> 16);
                out[4 * i + 3] = static_cast<uint8_t>(v >> 24);
            }
            return;
    }
}

// Unpacks one row of the depth's layout into w values.
void unpack_row(const uint8_t* row, int32_t depth, int32_t w, uint32_t* values) {
    switch (depth) {
        case 1:
            for (int32_t i = 0; i < w; ++i)
                values[i] = row[i >> 3] >> (7 - (i & 7)) & 1;
            return;
        case 2:
            for (int32_t i = 0; i < w; ++i)
                values[i] = row[i >> 2] >> (6 - 2 * (i & 3)) & 3;
            return;
        case 4: {
            const int32_t plane = (w + 7) / 8;
            for (int32_t j = 0; j < plane; ++j) {
                const uint32_t b0 = row[j], b1 = row[plane + j], b2 = row[2 * plane + j],
                               b3 = row[3 * plane + j];
                const int32_t n = std::min(8, w - j * 8);
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t s = 7 - i;
                    values[j * 8 + i] = (b0 >> s & 1) | (b1 >> s & 1) << 1 | (b2 >> s & 1) << 2 |
                                        (b3 >> s & 1) << 3;
                }
            }
            return;
        }
        case 8:
            for (int32_t i = 0; i < w; ++i)
                values[i] = row[i];
            return;
        default:
            for (int32_t i = 0; i < w; ++i) {
                values[i] = static_cast<uint32_t>(row[4 * i]) | row[4 * i + 1] << 8 |
                            row[4 * i + 2] << 16 | static_cast<uint32_t>(row[4 * i + 3]) << 24;
            }
            return;
    }
}

// Reads w pixels of row y from x on: the page's values where they lie on it, fill elsewhere.
void read_row(const ImageRecord& image, int64_t x, int64_t y, int32_t w, uint32_t fill,
              uint32_t mask, uint32_t* values) {
    const bool row_on = y >= 0 && y < image.height;
    const int64_t first = row_on ? std::clamp<int64_t>(-x, 0, w) : w;
    const int64_t last = row_on ? std::clamp<int64_t>(image.width - x, first, w) : w;
    std::fill(values, values + first, fill);
    std::fill(values + last, values + w, fill);
    if (first == last) return;
    const size_t at = static_cast<size_t>(y) * image.width + static_cast<size_t>(x + first);
    if (image.bytes_per_pixel == 4) {
        std::memcpy(values + first, reinterpret_cast<const uint32_t*>(image.pixels) + at,
                    static_cast<size_t>(last - first) * 4);
        return;
    }
    const uint8_t* p = image.pixels + at;
    for (int64_t i = first; i < last; ++i)
        values[i] = *p++ & mask;
}

template <typename Pixel, typename Combine>
void combine_span(Pixel* page, const uint32_t* values, int64_t n, bool keyed, uint32_t key,
                  Combine combine) {
    for (int64_t i = 0; i < n; ++i) {
        if (keyed && values[i] == key) continue;
        page[i] = static_cast<Pixel>(combine(static_cast<uint32_t>(page[i]), values[i]));
    }
}

// Combines n values with the page's pixels from pixel by action; every result is kept
// inside the page's colour mask.
template <typename Pixel>
void combine_row(Pixel* page, const uint32_t* values, int64_t n, int32_t action, bool keyed,
                 uint32_t key, uint32_t colour_mask) {
    switch (action) {
        case PUT_REPLACE:
            combine_span(page, values, n, keyed, key,
                         [colour_mask](uint32_t, uint32_t v) { return v & colour_mask; });
            return;
        case PUT_INVERTED:
            combine_span(page, values, n, keyed, key,
                         [colour_mask](uint32_t, uint32_t v) { return ~v & colour_mask; });
            return;
        case PUT_AND:
            combine_span(page, values, n, keyed, key, [](uint32_t p, uint32_t v) { return p & v; });
            return;
        case PUT_OR:
            combine_span(page, values, n, keyed, key,
                         [colour_mask](uint32_t p, uint32_t v) { return (p | v) & colour_mask; });
            return;
        default:
            combine_span(page, values, n, keyed, key,
                         [colour_mask](uint32_t p, uint32_t v) { return (p ^ v) & colour_mask; });
            return;
    }
}

}  // namespace

int64_t block_size(int32_t bits_per_pixel, int64_t w, int64_t h) {
    const int64_t row = row_bytes(bits_per_pixel, w);
    if (row < 0) return -1;
    return BLOCK_HEADER_BYTES + h * row;
}

void get_block(float x1, float y1, float x2, float y2, ArrayElementBytes block, int32_t fill,
               int32_t options) {
    if (error_pending()) return;
    ImageRecord* image = source_image.image;
    if (image == nullptr || image->text_mode != 0 || image->pixels == nullptr) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (options & GET_FIRST_RELATIVE) {
        x1 += image->gfx_x;
        y1 += image->gfx_y;
    }
    image->gfx_x = x1;
    image->gfx_y = y1;
    if (options & GET_SECOND_RELATIVE) {
        x2 += image->gfx_x;
        y2 += image->gfx_y;
    }
    image->gfx_x = x2;
    image->gfx_y = y2;
    const PixelPoint a = map_point(*image, x1, y1);
    const PixelPoint b = map_point(*image, x2, y2);
    const int64_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int64_t top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (!(options & GET_MAY_LEAVE_IMAGE) &&
        (left < 0 || top < 0 || right >= image->width || bottom >= image->height)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const int32_t depth = image->bits_per_pixel;
    const int64_t w = right - left + 1, h = bottom - top + 1;
    if (row_bytes(depth, 1) < 0) return;
    // A rectangle whose width word or height does not fit its 16 bits has no block that
    // could describe it; storing the words cut short would write a block that lies.
    if (width_word(depth, w) > BLOCK_WORD_LIMIT || h > BLOCK_WORD_LIMIT ||
        block_size(depth, w, h) > block.bytes_to_end) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const auto word = static_cast<uint32_t>(width_word(depth, w));
    uint8_t* out = block.address;
    out[0] = static_cast<uint8_t>(word);
    out[1] = static_cast<uint8_t>(word >> 8);
    out[2] = static_cast<uint8_t>(h);
    out[3] = static_cast<uint8_t>(h >> 8);
    out += BLOCK_HEADER_BYTES;
    const uint32_t mask = depth_mask(depth);
    const uint32_t fill_value = static_cast<uint32_t>(fill) & mask;
    const int64_t row = row_bytes(depth, w);
    uint32_t* values = values_for(w);
    for (int64_t r = 0; r < h; ++r) {
        read_row(*image, left, top + r, static_cast<int32_t>(w), fill_value, mask, values);
        pack_row(values, depth, static_cast<int32_t>(w), out);
        out += row;
    }
}

void put_block(float x, float y, ArrayElementBytes block, int32_t action, int32_t key,
               int32_t options) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    if (block.bytes_to_end < BLOCK_HEADER_BYTES || action < PUT_XOR || action > PUT_XOR_CLASSIC) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (options & PUT_RELATIVE) {
        x += page->gfx_x;
        y += page->gfx_y;
    }
    const PixelPoint at = map_point(*page, x, y);
    const uint8_t* in = block.address;
    const int32_t word = in[0] | in[1] << 8;
    const int64_t h = in[2] | in[3] << 8;
    const int32_t depth = page->bits_per_pixel;
    if ((depth == 2 && word % 2 != 0) || (depth == 8 && word % 8 != 0)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const int64_t w = depth == 2 ? word / 2 : depth == 8 ? word / 8 : word;
    const int64_t size = block_size(depth, w, h);
    if (size < 0) return;
    const int64_t x0 = at.x, y0 = at.y;
    if ((!(options & PUT_MAY_LEAVE_PAGE) &&
         (x0 < 0 || y0 < 0 || x0 + w > page->width || y0 + h > page->height)) ||
        size > block.bytes_to_end) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (options & PUT_RELATIVE) {
        page->gfx_x = x;
        page->gfx_y = y;
    }
    const bool keyed = (options & PUT_KEY_GIVEN) != 0;
    const uint32_t key_value = static_cast<uint32_t>(key) & depth_mask(depth);
    const int64_t row = row_bytes(depth, w);
    const int64_t first = std::clamp<int64_t>(-x0, 0, w);
    const int64_t last = std::clamp<int64_t>(page->width - x0, first, w);
    const int64_t top = std::clamp<int64_t>(-y0, 0, h);
    const int64_t bottom = std::clamp<int64_t>(page->height - y0, top, h);
    if (first == last) return;
    uint32_t* values = values_for(w);
    in += BLOCK_HEADER_BYTES + top * row;
    for (int64_t r = top; r < bottom; ++r, in += row) {
        unpack_row(in, depth, static_cast<int32_t>(w), values);
        const size_t start =
            static_cast<size_t>(y0 + r) * page->width + static_cast<size_t>(x0 + first);
        if (page->bytes_per_pixel == 4) {
            combine_row(reinterpret_cast<uint32_t*>(page->pixels) + start, values + first,
                        last - first, action, keyed, key_value, page->colour_mask);
        } else {
            combine_row(page->pixels + start, values + first, last - first, action, keyed,
                        key_value, page->colour_mask);
        }
    }
}

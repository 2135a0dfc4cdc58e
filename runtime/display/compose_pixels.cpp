// Pixel pages into frames: indexed pages through their palette, with change detection
// against a snapshot of the bytes and palette last shown; 32-bit pages copied as they are;
// mode 10's pseudo-colours turned into real colours from the clock.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/display/frames.h"
#include "runtime/display/private/compose.h"
#include "runtime/display/private/page_reads.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/palettes.h"

namespace {

// Mode 10 keeps the pseudo-colour of attributes 0 to 3 in palette entries 4 to 7.
constexpr int32_t MODE10_ATTRIBUTES = 4;
constexpr int64_t MODE10_BLINK_BIT_MS = 0x200;

struct PixelComposerState {
    // The page bytes as last composed; one byte, so that no real page matches it at first.
    std::vector<uint8_t> snapshot = std::vector<uint8_t>(1);
    // All 256 entries, so that a stray byte beyond the page's colour count still finds an
    // entry; only the first colour-count entries decide whether the page changed.
    uint32_t palette[PALETTE_ENTRIES] = {};
    // The generation of the last frame drawn here, and of the last one drawn whole. A
    // recycled buffer of a frame since then is brought up to date by converting only the
    // bands the ring marks changed after the frame it holds.
    uint64_t last_frame = 0;
    uint64_t last_full_frame = 0;
};

PixelComposerState pixels;

void apply_mode10_colours(ImageRecord& page) {
    const int32_t phase = (platform_clock_ms() & MODE10_BLINK_BIT_MS) != 0 ? 1 : 0;
    for (int32_t attribute = 0; attribute < MODE10_ATTRIBUTES; ++attribute) {
        const uint32_t pseudo = page.palette[attribute + MODE10_ATTRIBUTES];
        // A pseudo-colour the program set beyond the table shows as pseudo-colour 0, black,
        // instead of reading past the table.
        page.palette[attribute] =
            mode10_colours[phase][pseudo < MODE10_PSEUDO_COLOURS ? pseudo : 0];
    }
}

// Each byte of the snapshot through the palette copy into the frame.
COMPOSER_PRIVATE_LOOP void convert_through_palette(const uint8_t* in, const uint32_t* palette,
                                                   uint32_t* out, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out[i] = palette[in[i]];
    }
}

// The rows where two pages of width x height bytes differ: the first from the top and the
// last from the bottom, which costs no more than one comparison of the whole page.
RowBand rows_differing(const uint8_t* page, const uint8_t* snapshot, int32_t width,
                       int32_t height) {
    const auto row_bytes = static_cast<size_t>(width);
    const auto row_equal = [&](int32_t row) {
        const size_t at = static_cast<size_t>(row) * row_bytes;
        return std::memcmp(page + at, snapshot + at, row_bytes) == 0;
    };
    int32_t first = 0;
    while (first < height && row_equal(first))
        ++first;
    if (first == height) return RowBand{};
    int32_t end = height;
    while (end - 1 > first && row_equal(end - 1))
        --end;
    return RowBand{first, end};
}

}  // namespace

int64_t compose_pixels_bytes() {
    return static_cast<int64_t>(pixels.snapshot.capacity());
}

void compose_pixels_reset() {
    pixels = PixelComposerState{};
}

void compose_pixel_page(ImageRecord& page, const PageShape& shape) {
    const size_t size = static_cast<size_t>(shape.width) * shape.height;
    if (shape.bits_per_pixel == 32) {
        uint64_t held = 0;
        const int32_t taken = frame_ring_take_slot(shape.width, shape.height, &held);
        {
            const DisplayPageReads reads;
            std::memcpy(frame_ring[taken].pixels, page.pixels, size * 4);
        }
        frame_ring_mark_rows_changed(0, shape.height - 1, shape.height,
                                     frame_ring_next_generation());
        pixels.last_frame = 0;
        frame_ring_publish(taken);
        return;
    }

    const size_t colours = size_t{1} << shape.bits_per_pixel;
    const auto row_bytes = static_cast<size_t>(shape.width);
    const int32_t newest = ring_newest.load(std::memory_order_relaxed);
    const bool valid = previous_frame_valid.load(std::memory_order_acquire) != 0 && newest != 0 &&
                       frame_ring_generation(newest) == pixels.last_frame;
    const uint64_t generation = frame_ring_next_generation();
    RowBand changed{0, shape.height};
    {
        // Mode 10's colour rewrite is the composer's one write to a page; the program may
        // read those entries meanwhile, which at worst shows it a colour one phase old.
        const DisplayPageReads reads;
        if (page.compat_mode == 10) apply_mode10_colours(page);
        if (size == pixels.snapshot.size()) {
            if (valid && std::memcmp(page.palette, pixels.palette, colours * 4) == 0) {
                changed =
                    rows_differing(page.pixels, pixels.snapshot.data(), shape.width, shape.height);
                if (changed.first == changed.end) return;
            }
        } else {
            pixels.snapshot.resize(size);
        }
        const size_t first = static_cast<size_t>(changed.first) * row_bytes;
        std::memcpy(pixels.snapshot.data() + first, page.pixels + first,
                    static_cast<size_t>(changed.end) * row_bytes - first);
        std::memcpy(pixels.palette, page.palette, sizeof(pixels.palette));
    }
    frame_ring_mark_rows_changed(changed.first, changed.end - 1, shape.height, generation);
    if (changed.first == 0 && changed.end == shape.height) pixels.last_full_frame = generation;

    uint64_t held = 0;
    const int32_t taken = frame_ring_take_slot(shape.width, shape.height, &held);
    uint32_t* out = frame_ring[taken].pixels;
    // A buffer from before the last whole frame (or a new one) may differ anywhere.
    const bool whole = held < pixels.last_full_frame;
    const int32_t band_height = change_band_height(shape.height);
    for (int32_t band = 0; band < CHANGE_BANDS && band * band_height < shape.height; ++band) {
        if (!whole && band_changed_in[band].load(std::memory_order_relaxed) <= held) continue;
        const size_t at = static_cast<size_t>(band) * band_height * row_bytes;
        const size_t end = std::min(static_cast<size_t>(band + 1) * band_height * row_bytes, size);
        convert_through_palette(pixels.snapshot.data() + at, pixels.palette, out + at, end - at);
    }
    report_composer_writes(out, size * sizeof(uint32_t));
    pixels.last_frame = generation;
    frame_ring_publish(taken);
}

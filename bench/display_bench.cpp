// Frame composition: a changed 640x480 4-bit page (mode 12; target under 1 ms and within
// three times a bare palette-lookup loop over the same bytes, measured in the same run),
// the same page unchanged (target under 100 us), and the 80x25 text screen with one
// changed cell (target under 20 us). Each frame is marked consumed at once, as a
// presentation keeping up would, so the ring recycles its buffers and never fills.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_screen.h"
#include "runtime/core/memory.h"
#include "runtime/display/frames.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/strings.h"

namespace {

constexpr int32_t MODE_12_WIDTH = 640;
constexpr int32_t MODE_12_HEIGHT = 480;
constexpr size_t MODE_12_PIXELS = size_t{MODE_12_WIDTH} * MODE_12_HEIGHT;

// Diagonal bands of all sixteen colours, so that no run of equal bytes is long.
void fill_bands(uint8_t* pixels) {
    for (size_t i = 0; i < MODE_12_PIXELS; ++i) {
        pixels[i] = static_cast<uint8_t>((i % MODE_12_WIDTH + i / MODE_12_WIDTH) / 3 % 16);
    }
}

void compose_and_consume() {
    compose_frame();
    frame_ring_mark_consumed(ring_newest.load(std::memory_order_acquire));
}

void bare_palette_lookup(benchmark::State& state) {
    screen_ready(12);
    std::vector<uint8_t> bytes(MODE_12_PIXELS);
    fill_bands(bytes.data());
    std::vector<uint32_t> frame(MODE_12_PIXELS);
    uint32_t palette[PALETTE_ENTRIES];
    std::memcpy(palette, display_page.load()->palette, sizeof(palette));
    for (auto _ : state) {
        const uint8_t* in = bytes.data();
        uint32_t* out = frame.data();
        for (size_t i = 0; i < MODE_12_PIXELS; ++i)
            out[i] = palette[in[i]];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MODE_12_PIXELS));
}
BENCHMARK(bare_palette_lookup);

// The last pixel changes, so the comparison with the snapshot runs the whole page.
void compose_changed_mode_12_page(benchmark::State& state) {
    screen_ready(12);
    uint8_t* pixels = display_page.load()->pixels;
    fill_bands(pixels);
    compose_and_consume();
    const int32_t first = ring_newest.load();
    for (auto _ : state) {
        pixels[MODE_12_PIXELS - 1] ^= 1;
        compose_and_consume();
    }
    if (ring_newest.load() == first) state.SkipWithError("nothing was published");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MODE_12_PIXELS));
    frame_ring_clear();
}
BENCHMARK(compose_changed_mode_12_page);

void compose_unchanged_mode_12_page(benchmark::State& state) {
    screen_ready(12);
    fill_bands(display_page.load()->pixels);
    compose_and_consume();
    const int32_t first = ring_newest.load();
    for (auto _ : state)
        compose_and_consume();
    if (ring_newest.load() != first) state.SkipWithError("an unchanged page was published");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MODE_12_PIXELS));
    frame_ring_clear();
}
BENCHMARK(compose_unchanged_mode_12_page);

// The start-up 80x25 text screen, full of text, with one cell changing per frame.
void compose_text_page_one_changed_cell(benchmark::State& state) {
    screen_ready(0);
    ImageRecord& page = *display_page.load();
    const size_t cells = size_t{page.width} * page.height;
    for (size_t i = 0; i < cells; ++i) {
        page.pixels[2 * i] = static_cast<uint8_t>('A' + i % 26);
        page.pixels[2 * i + 1] = static_cast<uint8_t>(1 + i % 15);
    }
    compose_and_consume();
    uint8_t* cell = &page.pixels[2 * (12 * page.width + 40)];
    for (auto _ : state) {
        *cell ^= 0x20;  // upper and lower case in turn
        compose_and_consume();
    }
    if (text_cells_drawn.load() != 1) state.SkipWithError("more than the changed cell was drawn");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    frame_ring_clear();
}
BENCHMARK(compose_text_page_one_changed_cell);

}  // namespace

BENCHMARK_MAIN();

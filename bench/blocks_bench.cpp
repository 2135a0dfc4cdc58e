// Graphics blocks and the turtle-drawing statement:
//   draw_commands of a 1,000-command string of short moves on a mode-12 page (target at
//     least 1 million commands a second);
//   get_block then put_block (replace) of a whole 640 x 480 mode-12 page, beside a bare
//     loop that packs the page into four planes and unpacks it again in the same run
//     (target within 3 times).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_screen.h"
#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"

namespace {

constexpr int32_t WIDTH = 640;
constexpr int32_t HEIGHT = 480;
constexpr int32_t PLANE_BYTES = WIDTH / 8;
constexpr int32_t COMMANDS = 1000;

void draw_short_moves(benchmark::State& state) {
    screen_ready(12);
    std::string commands;
    for (int32_t i = 0; i < COMMANDS / 4; ++i)
        commands += "R3D2L3U2";
    const StrDesc* text =
        string_from_literal(commands.data(), static_cast<int32_t>(commands.size()));
    pset(320, 240, 14, POINT_COLOUR_GIVEN);
    for (auto _ : state) {
        draw_commands(text);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("draw_commands failed");
    state.SetItemsProcessed(state.iterations() * COMMANDS);
}
BENCHMARK(draw_short_moves);

std::vector<uint8_t> patterned_page() {
    std::vector<uint8_t> page(static_cast<size_t>(WIDTH) * HEIGHT);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>((i * 7 + i / WIDTH) & 15);
    return page;
}

void get_put_mode_12_page(benchmark::State& state) {
    screen_ready(12);
    const std::vector<uint8_t> pattern = patterned_page();
    std::copy(pattern.begin(), pattern.end(), write_page.image->pixels);
    std::vector<uint8_t> block(static_cast<size_t>(block_size(4, WIDTH, HEIGHT)));
    const ArrayElementBytes bytes{block.data(), static_cast<int32_t>(block.size())};
    for (auto _ : state) {
        get_block(0, 0, WIDTH - 1, HEIGHT - 1, bytes, 0, 0);
        put_block(0, 0, bytes, PUT_REPLACE, 0, 0);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("a block statement failed");
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(get_put_mode_12_page);

// The same four planes packed and unpacked by the plainest loops: one bit a pixel a plane.
void bare_pack_unpack_planes(benchmark::State& state) {
    std::vector<uint8_t> page = patterned_page();
    std::vector<uint8_t> planes(static_cast<size_t>(4) * PLANE_BYTES * HEIGHT);
    for (auto _ : state) {
        for (int32_t y = 0; y < HEIGHT; ++y) {
            const uint8_t* row = page.data() + static_cast<size_t>(y) * WIDTH;
            uint8_t* out = planes.data() + static_cast<size_t>(y) * 4 * PLANE_BYTES;
            for (int32_t plane = 0; plane < 4; ++plane) {
                for (int32_t j = 0; j < PLANE_BYTES; ++j) {
                    uint8_t b = 0;
                    for (int32_t bit = 0; bit < 8; ++bit)
                        b |= static_cast<uint8_t>((row[j * 8 + bit] >> plane & 1) << (7 - bit));
                    out[plane * PLANE_BYTES + j] = b;
                }
            }
        }
        benchmark::ClobberMemory();
        for (int32_t y = 0; y < HEIGHT; ++y) {
            uint8_t* row = page.data() + static_cast<size_t>(y) * WIDTH;
            const uint8_t* in = planes.data() + static_cast<size_t>(y) * 4 * PLANE_BYTES;
            for (int32_t x = 0; x < WIDTH; ++x) {
                uint8_t v = 0;
                for (int32_t plane = 0; plane < 4; ++plane)
                    v |= static_cast<uint8_t>((in[plane * PLANE_BYTES + x / 8] >> (7 - x % 8) & 1)
                                              << plane);
                row[x] = v;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(bare_pack_unpack_planes);

}  // namespace

BENCHMARK_MAIN();

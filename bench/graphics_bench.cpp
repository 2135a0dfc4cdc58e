// The graphics statements beside bare loops doing the same work in the same run:
//   paint of the inside of a 600 x 440 rectangle outline on a mode-12 page, beside a bare
//     breadth-first flood over a byte array of the same size (target within 3 times);
//   10,000 random solid lines on a mode-12 page, beside a bare DDA loop over the same end
//     points (target within 2 times);
//   a circle of radius 200 (target under 50 us);
//   a 640 x 480 box fill with alpha 100 on a 32-bit image, beside a bare per-pixel blend
//     loop (target at least 100 million pixels a second, and within 2 times the bare loop).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_screen.h"
#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/screen/pixels.h"

namespace {

constexpr int32_t WIDTH = 640;
constexpr int32_t HEIGHT = 480;
constexpr size_t PAGE_PIXELS = static_cast<size_t>(WIDTH) * HEIGHT;
// The rectangle outline: 600 x 440 pixels, its inside 598 x 438.
constexpr int32_t LEFT = 20, TOP = 20, RIGHT = 619, BOTTOM = 459;
constexpr uint8_t BORDER = 15;
constexpr int32_t LINE_COUNT = 10000;
constexpr uint32_t BLEND_COLOUR = 0x64FF8040;  // alpha 100

// The same rectangle outline on a bare byte array.
std::vector<uint8_t> outlined_bytes() {
    std::vector<uint8_t> bytes(PAGE_PIXELS, 0);
    for (int32_t x = LEFT; x <= RIGHT; ++x) {
        bytes[static_cast<size_t>(TOP) * WIDTH + x] = BORDER;
        bytes[static_cast<size_t>(BOTTOM) * WIDTH + x] = BORDER;
    }
    for (int32_t y = TOP; y <= BOTTOM; ++y) {
        bytes[static_cast<size_t>(y) * WIDTH + LEFT] = BORDER;
        bytes[static_cast<size_t>(y) * WIDTH + RIGHT] = BORDER;
    }
    return bytes;
}

// A plain breadth-first flood with a queue of positions: every pixel that is neither the
// border nor already the fill is painted and queued.
void bare_flood(benchmark::State& state) {
    std::vector<uint8_t> bytes = outlined_bytes();
    std::vector<uint32_t> queue(PAGE_PIXELS);
    uint8_t fill = 1;
    for (auto _ : state) {
        fill = fill == 1 ? 2 : 1;
        size_t head = 0, tail = 0;
        const uint32_t seed = 240 * WIDTH + 320;
        bytes[seed] = fill;
        queue[tail++] = seed;
        while (head < tail) {
            const uint32_t at = queue[head++];
            const int32_t x = static_cast<int32_t>(at % WIDTH),
                          y = static_cast<int32_t>(at / WIDTH);
            const auto visit = [&](int32_t nx, int32_t ny) {
                if (nx < 0 || ny < 0 || nx >= WIDTH || ny >= HEIGHT) return;
                const uint32_t n = static_cast<uint32_t>(ny * WIDTH + nx);
                if (bytes[n] == BORDER || bytes[n] == fill) return;
                bytes[n] = fill;
                queue[tail++] = n;
            };
            visit(x - 1, y);
            visit(x + 1, y);
            visit(x, y - 1);
            visit(x, y + 1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (RIGHT - LEFT - 1) * (BOTTOM - TOP - 1));
}
BENCHMARK(bare_flood);

void mode_12_page() {
    screen_ready(12);
}

void paint_rectangle(benchmark::State& state) {
    mode_12_page();
    draw_line(LEFT, TOP, RIGHT, BOTTOM, BORDER, LINE_KIND_BOX, 0,
              LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
    uint32_t fill = 1;
    for (auto _ : state) {
        fill = fill == 1 ? 2 : 1;
        paint(320, 240, fill, BORDER, PAINT_FILL_GIVEN | PAINT_BORDER_GIVEN);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("paint failed");
    state.SetItemsProcessed(state.iterations() * (RIGHT - LEFT - 1) * (BOTTOM - TOP - 1));
}
BENCHMARK(paint_rectangle);

struct Segment {
    int32_t x1, y1, x2, y2;
};

std::vector<Segment> random_segments() {
    std::mt19937 random(20);
    std::uniform_int_distribution<int32_t> x(0, WIDTH - 1), y(0, HEIGHT - 1);
    std::vector<Segment> segments(LINE_COUNT);
    for (Segment& s : segments)
        s = {x(random), y(random), x(random), y(random)};
    return segments;
}

// A plain DDA: the longer axis in whole steps, the other one advanced by the slope and
// rounded, one store a pixel.
void bare_dda_lines(benchmark::State& state) {
    const std::vector<Segment> segments = random_segments();
    std::vector<uint8_t> bytes(PAGE_PIXELS);
    for (auto _ : state) {
        for (const Segment& s : segments) {
            const int32_t dx = s.x2 - s.x1, dy = s.y2 - s.y1;
            const int32_t steps = std::max(std::abs(dx), std::abs(dy));
            const float sx = steps == 0 ? 0 : static_cast<float>(dx) / steps;
            const float sy = steps == 0 ? 0 : static_cast<float>(dy) / steps;
            float x = static_cast<float>(s.x1), y = static_cast<float>(s.y1);
            for (int32_t i = 0; i <= steps; ++i) {
                bytes[static_cast<size_t>(std::lround(y)) * WIDTH + std::lround(x)] = 7;
                x += sx;
                y += sy;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * LINE_COUNT);
}
BENCHMARK(bare_dda_lines);

void draw_lines(benchmark::State& state) {
    mode_12_page();
    const std::vector<Segment> segments = random_segments();
    for (auto _ : state) {
        for (const Segment& s : segments) {
            draw_line(static_cast<float>(s.x1), static_cast<float>(s.y1), static_cast<float>(s.x2),
                      static_cast<float>(s.y2), 7, LINE_KIND_LINE, 0,
                      LINE_FIRST_POINT_GIVEN | LINE_COLOUR_GIVEN);
        }
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("draw_line failed");
    state.SetItemsProcessed(state.iterations() * LINE_COUNT);
}
BENCHMARK(draw_lines);

void circle_radius_200(benchmark::State& state) {
    mode_12_page();
    for (auto _ : state) {
        draw_circle(320, 240, 200, 14, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("draw_circle failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(circle_radius_200)->Unit(benchmark::kMicrosecond);

// A plain blend of one colour onto every pixel: each channel mixed by the alpha and
// rounded, the alpha combined, with the arithmetic written out per pixel.
void bare_blend_loop(benchmark::State& state) {
    std::vector<uint32_t> pixels(PAGE_PIXELS, 0xFF102030);
    const uint32_t a = BLEND_COLOUR >> 24;
    for (auto _ : state) {
        for (uint32_t& p : pixels) {
            uint32_t result = (255 - ((255 - a) * (255 - (p >> 24)) + 127) / 255) << 24;
            for (int32_t shift = 0; shift < 24; shift += 8) {
                const uint32_t s = BLEND_COLOUR >> shift & 0xFF, d = p >> shift & 0xFF;
                result |= ((a * s + (255 - a) * d + 127) / 255) << shift;
            }
            p = result;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PAGE_PIXELS));
}
BENCHMARK(bare_blend_loop);

void box_fill_alpha_100(benchmark::State& state) {
    screen_ready();
    const ImageHandle handle = create_image(WIDTH, HEIGHT, 32, GIVEN);
    set_dest(handle);
    for (auto _ : state) {
        fill_box(0, 0, WIDTH - 1, HEIGHT - 1, BLEND_COLOUR);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("fill_box failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PAGE_PIXELS));
}
BENCHMARK(box_fill_alpha_100);

}  // namespace

BENCHMARK_MAIN();

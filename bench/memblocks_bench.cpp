// Memory blocks: mem_access of a valid block (target under 2 ns a call); mem_copy of 1 MB
// beside a bare memmove of the same bytes (within 1.1 times); mem_fill of 1 MB with a
// 4-byte pattern beside a bare loop storing the pattern (within 1.5 times); and one frame
// of the plasma example written through blocks beside the same frame written through raw
// pointers (within 2 times), all in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_screen.h"
#include "examples/plasma/plasma.h"
#include "runtime/core/errors.h"
#include "runtime/memblocks/memblocks.h"

namespace {

constexpr int32_t MEGABYTE = 1 << 20;

void blocks_ready() {
    screen_ready();
    lock_records_init();
    variable_memory_init();
    memblocks_init();
}

// Calls over 256 offsets of a 1 KB block, as a get form would make them.
void mem_access_valid_block(benchmark::State& state) {
    blocks_ready();
    const MemBlock block = mem_new(1024);
    uint64_t offset = block.offset;
    for (auto _ : state) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint8_t* p = mem_access(block, offset + n * 4, 4);
            benchmark::DoNotOptimize(p);
        }
    }
    if (pending_error != 0) state.SkipWithError("an access was refused");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(mem_access_valid_block);

void bare_memmove_1mb(benchmark::State& state) {
    std::vector<uint8_t> from(MEGABYTE, 7);
    std::vector<uint8_t> to(MEGABYTE);
    for (auto _ : state) {
        std::memmove(to.data(), from.data(), MEGABYTE);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MEGABYTE);
}
BENCHMARK(bare_memmove_1mb);

void mem_copy_1mb(benchmark::State& state) {
    blocks_ready();
    const MemBlock from = mem_new(MEGABYTE);
    const MemBlock to = mem_new(MEGABYTE);
    std::memset(reinterpret_cast<void*>(from.offset), 7, MEGABYTE);
    std::memset(reinterpret_cast<void*>(to.offset), 0, MEGABYTE);
    for (auto _ : state) {
        mem_copy(from, from.offset, MEGABYTE, to, to.offset);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("mem_copy failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MEGABYTE);
}
BENCHMARK(mem_copy_1mb);

void bare_pattern_loop_1mb(benchmark::State& state) {
    std::vector<uint32_t> to(MEGABYTE / 4);
    const uint32_t pattern = 0x01020304;
    for (auto _ : state) {
        uint32_t* p = to.data();
        benchmark::DoNotOptimize(p);
        for (int32_t n = 0; n < MEGABYTE / 4; ++n)
            p[n] = pattern;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MEGABYTE);
}
BENCHMARK(bare_pattern_loop_1mb);

void mem_fill_1mb_4_byte_pattern(benchmark::State& state) {
    blocks_ready();
    const MemBlock to = mem_new(MEGABYTE);
    for (auto _ : state) {
        mem_fill_value<int32_t>(to, to.offset, MEGABYTE, 0x01020304);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("mem_fill failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MEGABYTE);
}
BENCHMARK(mem_fill_1mb_4_byte_pattern);

void plasma_frame_through_blocks(benchmark::State& state) {
    blocks_ready();
    const uint32_t mark = temporary_mark();
    PlasmaVariables& p = plasma_start(mark);
    for (auto _ : state) {
        *p.t += 1;
        plasma_draw_frame(p, mark);
        benchmark::ClobberMemory();
    }
    if (pending_error != 0) state.SkipWithError("the frame raised an error");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(plasma_frame_through_blocks);

// The same frame with the tables, the picture and the screen as plain arrays.
void plasma_frame_through_raw_pointers(benchmark::State& state) {
    blocks_ready();
    const uint32_t mark = temporary_mark();
    PlasmaVariables& p = plasma_start(mark);
    const auto* waves = reinterpret_cast<const uint8_t*>(p.waves->offset);
    const auto* colours = reinterpret_cast<const uint32_t*>(p.colours->offset);
    auto* picture = reinterpret_cast<uint32_t*>(p.pixels->offset);
    auto* screen = reinterpret_cast<uint32_t*>(p.shown->offset);
    int32_t t = 0;
    for (auto _ : state) {
        t += 1;
        for (int32_t y = 0; y <= 199; ++y) {
            for (int32_t x = 0; x <= 319; ++x) {
                const int32_t v = waves[(x + t) & 255] + waves[(y + y - t) & 255] +
                                  waves[((x + y + t + t) / 2) & 255] +
                                  waves[((x - y) / 2 + t * 3) & 255];
                picture[y * 320 + x] = colours[(v / 4 + t) & 255];
            }
        }
        for (int32_t y = 0; y <= 199; ++y) {
            uint32_t* target = screen + y * 1280;
            for (int32_t x = 0; x <= 319; ++x) {
                const uint32_t colour = picture[y * 320 + x];
                target[2 * x] = colour;
                target[2 * x + 1] = colour;
            }
            std::memmove(target + 640, target, 2560);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(plasma_frame_through_raw_pointers);

}  // namespace

BENCHMARK_MAIN();

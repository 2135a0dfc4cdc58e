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
#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/memblocks/memblocks.h"

namespace {

constexpr int32_t MEGABYTE = 1 << 20;

// The tables, the start-up screen and manual display, as the plasma's loop runs with it.
void blocks_ready() {
    screen_ready();
    auto_display.store(0);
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

// The same frame, statement for statement as the program runs it (its variables in
// variable memory, a checkpoint after every statement), with the tables, the picture and
// the screen reached through raw pointers instead of blocks.
void plasma_frame_through_raw_pointers(benchmark::State& state) {
    blocks_ready();
    const uint32_t mark = temporary_mark();
    PlasmaVariables& p = plasma_start(mark);
    // The tables' addresses are read from the blocks' offset words as the program reads
    // them, so that only the blocks' checks are left out.
    const auto wave = [&p](int32_t index) {
        return uint32_t{reinterpret_cast<const uint8_t*>(p.waves->offset)[index & 255]};
    };
    const auto colour_at = [&p](int32_t index) {
        uint32_t colour;
        std::memcpy(&colour, reinterpret_cast<const uint8_t*>(p.colours->offset) + index * 4, 4);
        return colour;
    };
    for (auto _ : state) {
        *p.t += 1;
        for (*p.y = 0; *p.y <= 199; *p.y += 1) {
            statement_end(22);
            *p.row = p.pixels->offset + static_cast<uint64_t>(*p.y) * 1280;
            statement_end(23);
            *p.row_wave = static_cast<int32_t>(wave(*p.y * 3 - *p.t));
            statement_end(24);
            for (*p.x = 0; *p.x <= 319; *p.x += 1) {
                statement_end(25);
                const int32_t x = *p.x;
                const int32_t y = *p.y;
                const int32_t t = *p.t;
                *p.v =
                    *p.row_wave + static_cast<int32_t>(wave(x * 3 + t * 2) + wave(x + y + t * 3) +
                                                       wave((x - y) * 2 + t));
                statement_end(26);
                const uint32_t colour = colour_at((*p.v / 4 + t * 2) & 255);
                std::memcpy(reinterpret_cast<uint8_t*>(*p.row) + static_cast<uint64_t>(x) * 4,
                            &colour, 4);
                statement_end(27);
            }
            statement_end(28);
        }
        statement_end(29);
        for (*p.y = 0; *p.y <= 199; *p.y += 1) {
            statement_end(30);
            *p.row = p.pixels->offset + static_cast<uint64_t>(*p.y) * 1280;
            statement_end(31);
            *p.target = p.shown->offset + static_cast<uint64_t>(*p.y) * 5120;
            statement_end(32);
            for (*p.x = 0; *p.x <= 319; *p.x += 2) {
                statement_end(33);
                std::memcpy(p.pair,
                            reinterpret_cast<uint8_t*>(*p.row) + static_cast<uint64_t>(*p.x) * 4,
                            8);
                statement_end(34);
                const uint64_t left = (*p.pair & 0xFFFFFFFFull) * 0x100000001ull;
                std::memcpy(reinterpret_cast<uint8_t*>(*p.target) + static_cast<uint64_t>(*p.x) * 8,
                            &left, 8);
                statement_end(35);
                const uint64_t right = (*p.pair >> 32) * 0x100000001ull;
                std::memcpy(
                    reinterpret_cast<uint8_t*>(*p.target) + static_cast<uint64_t>(*p.x) * 8 + 8,
                    &right, 8);
                statement_end(36);
            }
            statement_end(37);
            std::memmove(reinterpret_cast<uint8_t*>(*p.target + 2560),
                         reinterpret_cast<uint8_t*>(*p.target), 2560);
            statement_end(38);
        }
        statement_end(39);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(plasma_frame_through_raw_pointers);

}  // namespace

BENCHMARK_MAIN();

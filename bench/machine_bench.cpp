// The interpreter's speed over a straight routine of 30,000 data moves, pushes and pops:
// the kind of routine a program of the era placed in memory to move words about.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/machine/machine.h"

namespace {

constexpr int32_t INSTRUCTIONS = 30000;
constexpr uint16_t CODE_SEGMENT = 0x2000;

// One round of ten instructions: immediates into registers, memory through BX and SI, a
// push and pop pair of each size, a segment push and pop, and a 32-bit register move.
// clang-format off
const std::vector<uint8_t> ROUND = {
    0xB8, 0x34, 0x12,              // mov ax, 1234h
    0xBB, 0x40, 0x00,              // mov bx, 40h
    0x89, 0x07,                    // mov [bx], ax
    0x8B, 0x48, 0x02,              // mov cx, [bx+si+2]
    0x50,                          // push ax
    0x5A,                          // pop dx
    0x66, 0x53,                    // push ebx
    0x66, 0x5E,                    // pop esi
    0x1E,                          // push ds
    0x07,                          // pop es
};
// clang-format on
constexpr int32_t ROUND_INSTRUCTIONS = 10;

void place_routine() {
    low_memory_init();
    std::vector<uint8_t> code;
    int32_t count = 0;
    while (count + ROUND_INSTRUCTIONS <= INSTRUCTIONS) {
        code.insert(code.end(), ROUND.begin(), ROUND.end());
        count += ROUND_INSTRUCTIONS;
    }
    while (count < INSTRUCTIONS) {  // the rest as single moves
        code.insert(code.end(), {0xB0, 0x01});
        ++count;
    }
    code.push_back(0xCB);
    std::memcpy(low_memory + linear_address(CODE_SEGMENT, 0), code.data(), code.size());
}

void interpreter_moves_pushes_pops(benchmark::State& state) {
    place_routine();
    set_memory_segment(CODE_SEGMENT);
    for (auto _ : state) {
        call_machine_code(0, 0);
        benchmark::DoNotOptimize(machine_registers.general[EDX]);
    }
    state.SetItemsProcessed(state.iterations() * (INSTRUCTIONS + 1));
    state.SetLabel("items = instructions");
}
BENCHMARK(interpreter_moves_pushes_pops);

}  // namespace

BENCHMARK_MAIN();

// How long a mouse event takes to reach the program: from the window thread's call into
// the mouse intake to the program's mouse_next stepping onto the state it appended.
//
// The whole runtime runs with its threads, and the window is replaced by a loop that
// clicks at irregular intervals. The program polls mouse_next the way a program's mouse
// loop does, a statement at a time, and stamps each state it steps onto.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_process.h"
#include "runtime/core/checkpoint.h"
#include "runtime/display/mouse.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"

namespace {

constexpr int SAMPLES = 2000;
constexpr int WARM_UP_MS = 500;

std::atomic<int64_t> state_seen_at_ns{0};

// While the mouse queue holds states, step and stamp; then round again, sleeping no more
// than a key loop does.
void polling_program(int32_t /*argument*/) {
    for (int32_t line = 1;; ++line) {
        while (mouse_next() != 0)
            state_seen_at_ns.store(now_ns(), std::memory_order_release);
        statement_end(line);
        platform_sleep_ms(0);
    }
}

void clicking_loop(int /*argc*/, char** /*argv*/) {
    platform_sleep_ms(WARM_UP_MS);
    int32_t x = 0;
    int32_t y = 0;
    const std::vector<double> latencies_us = event_latencies_us(
        SAMPLES, 17, state_seen_at_ns,
        [&](std::mt19937& random) {
            x = static_cast<int32_t>(random() % 640);
            y = static_cast<int32_t>(random() % 400);
            mouse_button_down(0, x, y);
        },
        [&] { mouse_button_up(0, x, y); });
    print_press_latencies_us("mouse event to mouse_next", latencies_us, "median under 1000 us");
    platform_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    return runtime_main(argc, argv, polling_program, clicking_loop);
}

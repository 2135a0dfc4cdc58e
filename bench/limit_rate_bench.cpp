// The frame-rate limiter: how evenly it paces a loop, and what the loop costs in CPU.
//
// First, in this process and with no other runtime thread, a loop with an empty body
// calls limit_rate(30) for 300 passes. Then a child process runs the whole runtime (its
// timer and housekeeping threads included) with a program that does the same for ever;
// the parent reads the child's CPU time from /proc and its pass count from shared memory
// over a measuring window.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/bench_process.h"
#include "runtime/core/checkpoint.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"

namespace {

constexpr double RATE = 30;
constexpr int PASSES = 300;
constexpr int MEASURE_MS = 10000;
constexpr int SETTLE_MS = 1000;

// The child's pass count, in memory shared with the parent.
std::atomic<uint64_t>* child_passes = nullptr;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double paced_passes_per_second() {
    limit_rate_reset();
    limit_rate(RATE);  // the first call only starts the beat
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < PASSES; ++pass) {
        limit_rate(RATE);
        statement_end(1);
    }
    return PASSES / seconds_since(start);
}

void paced_program(int32_t) {
    for (;;) {
        limit_rate(RATE);
        statement_end(1);
        child_passes->fetch_add(1, std::memory_order_relaxed);
    }
}

struct RuntimeRun {
    double cpu_percent;
    double passes_per_second;
};

RuntimeRun measure_runtime() {
    void* shared = mmap(nullptr, sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) std::exit(2);
    child_passes = new (shared) std::atomic<uint64_t>(0);
    const pid_t child = fork();
    if (child == 0) {
        char name[] = "limit_rate";
        char* argv[] = {name, nullptr};
        runtime_main(1, argv, paced_program, windowless_loop);
        std::_Exit(0);
    }
    usleep(SETTLE_MS * 1000);
    const double cpu_before = process_cpu_seconds(child);
    const uint64_t passes_before = child_passes->load();
    const auto start = std::chrono::steady_clock::now();
    usleep(MEASURE_MS * 1000);
    const double cpu_after = process_cpu_seconds(child);
    const uint64_t passes_after = child_passes->load();
    const double elapsed = seconds_since(start);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    munmap(shared, sizeof(std::atomic<uint64_t>));
    return {100.0 * (cpu_after - cpu_before) / elapsed,
            static_cast<double>(passes_after - passes_before) / elapsed};
}

}  // namespace

int main() {
    const double paced = paced_passes_per_second();
    std::printf("limit_rate(30), %d passes, empty body: %6.2f passes/s (target 30 +- 0.5)\n",
                PASSES, paced);
    const RuntimeRun run = measure_runtime();
    std::printf(
        "limit_rate(30) loop in a running runtime: %6.2f %% of one core (target <= 3 %%), "
        "%6.2f passes/s\n",
        run.cpu_percent, run.passes_per_second);
    return 0;
}

// What the benchmarks that run the whole runtime share: a window loop without a window, the
// window's way of taking frames from the ring, and a child's CPU time as the kernel counts
// it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/display/frames.h"
#include "runtime/platform/thread.h"

// Stands in for the window thread: shows nothing and takes no input.
inline void windowless_loop(int, char**) {
    for (;;)
        platform_sleep_ms(1000);
}

// The steady clock in nanoseconds.
inline int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The value below which fraction of values lie (1.0: the largest).
inline double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[at];
}

// Microseconds from raising each of samples events to the program stamping seen_at_ns,
// with irregular gaps of 2 to 10 ms so that the program is caught at every point of its
// polling. raise(random) raises an event; done() follows each one once it was seen.
template <typename Raise, typename Done>
std::vector<double> event_latencies_us(int samples, uint32_t seed, std::atomic<int64_t>& seen_at_ns,
                                       Raise raise, Done done) {
    std::mt19937 random(seed);
    std::vector<double> latencies_us;
    latencies_us.reserve(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        platform_sleep_ms(static_cast<int32_t>(2 + random() % 9));
        seen_at_ns.store(0, std::memory_order_release);
        const int64_t raised_at = now_ns();
        raise(random);
        int64_t seen_at = 0;
        while ((seen_at = seen_at_ns.load(std::memory_order_acquire)) == 0)
            platform_sleep_ms(0);
        latencies_us.push_back(static_cast<double>(seen_at - raised_at) / 1000.0);
        done();
    }
    return latencies_us;
}

// "<what>, <n> presses: median ... us, 99th percentile ... us, worst ... us (target: ...)".
inline void print_press_latencies_us(const char* what, const std::vector<double>& latencies_us,
                                     const char* target) {
    std::printf(
        "%s, %zu presses: median %.1f us, 99th percentile %.1f us, worst %.1f us "
        "(target: %s)\n",
        what, latencies_us.size(), percentile(latencies_us, 0.5), percentile(latencies_us, 0.99),
        percentile(latencies_us, 1.0), target);
    std::fflush(stdout);
}

// The newest frame, taken as the window's display callback takes it; null before the first.
inline const FrameSlot* take_newest_frame() {
    if (ring_oldest.load(std::memory_order_acquire) == 0) return nullptr;
    const int32_t newest = ring_newest.load(std::memory_order_acquire);
    frame_ring_mark_consumed(newest);
    FrameSlot& frame = frame_ring[newest];
    frame.shown.store(1, std::memory_order_release);
    return &frame;
}

// User plus system CPU seconds used so far by process pid; -1 when it cannot be read.
inline double process_cpu_seconds(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    char buffer[1024] = {};
    const size_t got = std::fread(buffer, 1, sizeof(buffer) - 1, file);
    std::fclose(file);
    buffer[got] = 0;
    // Fields 14 and 15 (user and system time in clock ticks) follow the command name.
    const char* after_name = std::strrchr(buffer, ')');
    unsigned long user = 0, system = 0;
    if (after_name == nullptr ||
        std::sscanf(after_name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2) {
        return -1;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

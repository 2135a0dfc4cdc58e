// What the benchmarks that run the whole runtime share: a window loop without a window, the
// window's way of taking frames from the ring, and a child's CPU time as the kernel counts
// it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/display/frames.h"
#include "runtime/platform/thread.h"

// Stands in for the window thread: shows nothing and takes no input.
inline void windowless_loop(int, char**) {
    for (;;)
        platform_sleep_ms(1000);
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

// Real time for tests that wait with a limit. The runtime's own millisecond clock can be
// moved by its test seam, so a test's deadlines never use it.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

// Milliseconds of the steady clock.
inline int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sleeps ms milliseconds of real time.
inline void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

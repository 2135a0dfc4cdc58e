// How long a key press takes to reach the program: from the window thread's call into the
// key intake to the program's read_key returning the key.
//
// The whole runtime runs with its threads, and the window is replaced by a loop that
// types keys at irregular intervals, the way the headless test driver does. The program
// polls read_key the way the game's key loops do and stamps each key it gets.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_process.h"
#include "runtime/core/checkpoint.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "runtime/strings/strings.h"

namespace {

constexpr int SAMPLES = 2000;
constexpr int WARM_UP_MS = 500;

std::atomic<int64_t> key_read_at_ns{0};

void reading_program(int32_t /*argument*/) {
    const uint32_t mark = temporary_mark();
    for (int32_t line = 1;; ++line) {
        StrDesc* key = read_key();
        if (key->length != 0) key_read_at_ns.store(now_ns(), std::memory_order_release);
        string_free(key);
        free_temporaries(mark, 0);
        statement_end(line);
    }
}

void typing_loop(int /*argc*/, char** /*argv*/) {
    platform_sleep_ms(WARM_UP_MS);
    const std::vector<double> latencies_us = event_latencies_us(
        SAMPLES, 11, key_read_at_ns,
        [](std::mt19937& random) {
            const int32_t character = 'a' + static_cast<int32_t>(random() % 26);
            normalize_char_key(character, KeyDirection::PRESSED, {});
            normalize_char_key(character, KeyDirection::RELEASED, {});
        },
        [] {});
    print_press_latencies_us("key press to read_key", latencies_us, "under 1000 us");
    platform_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    return runtime_main(argc, argv, reading_program, typing_loop);
}

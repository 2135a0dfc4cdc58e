// The random generator and the line editor: random_next without an argument (target at
// least 200 million values per second), and one keystroke handled by input_line on a
// mode-12 page (target under 200 us). The keystrokes cycle through the three kinds the
// editor handles: a digit echoed and kept, a letter echoed and taken back with a redraw of
// the line from the snapshot, and Backspace, which takes back and redraws too; the
// figure is the mean over all three.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_screen.h"
#include "runtime/core/errors.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/line_input.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/random.h"

namespace {

void random_next_values(benchmark::State& state) {
    random_init();
    float sum = 0;
    for (auto _ : state) {
        sum += random_next(1, OMITTED);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(random_next_values);

// A digit, a letter the line takes back, Backspace: the cycle the editor is typed with.
constexpr uint8_t KEY_CYCLE[] = {'7', 'X', 8};
constexpr int64_t KEYS_PER_LINE = 240;

int64_t keys_left = 0;
int64_t key_index = 0;

// Called each time the editor waits for a key: puts the next one straight into the
// keyboard buffer, as the key intake would, and wakes the wait.
void next_key() {
    const uint8_t key = keys_left-- > 0 ? KEY_CYCLE[key_index++ % 3] : 13;
    keyboard_buffer_put(key, 0);
    platform_wake_sleepers();
}

void input_line_keystroke_mode_12(benchmark::State& state) {
    screen_ready(12);
    keyboard_intake_init();
    keyboard_buffer_init();
    set_color(7, 0, 0, COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
    // Some text on the page for the snapshot to hold, and the prompt before the line.
    for (int32_t row = 1; row <= 20; ++row)
        print_string(string_from_cstring("The lamp flickers over the table of forgotten numbers."),
                     WITH_LINE_END);
    print_string(string_from_cstring("Your guess? "), WITHOUT_LINE_END);
    int16_t value = 0;
    input_line_seam_before_key(next_key);
    int64_t keys = 0;
    for (auto _ : state) {
        keys_left = KEYS_PER_LINE;
        key_index = 0;
        locate(21, 13, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
        input_variable_set(1, &value, 16);
        input_line(1, 0);
        keys += KEYS_PER_LINE + 1;
    }
    input_line_seam_before_key(nullptr);
    if (pending_error != 0) state.SkipWithError("input_line failed");
    state.SetItemsProcessed(keys);
    // Microseconds of processor time per key: the inverse of millions of keys a second.
    state.counters["us_per_key"] =
        benchmark::Counter(static_cast<double>(keys) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(input_line_keystroke_mode_12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

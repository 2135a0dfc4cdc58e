// CPU of the window thread while the screen does not change, and while only the text
// cursor blinks.
//
// The process runs the whole runtime with its real window (DISPLAY must name an X server;
// bench/run.sh starts one). The program fills a mode-12 screen with text, then waits; the
// window thread's CPU time is read from /proc over a measuring window, once with the
// cursor hidden (nothing new to draw) and once with it blinking (about four new frames a
// second). The first thread of the process is the window thread.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/checkpoint.h"
#include "runtime/core/lifecycle.h"
#include "runtime/display/window.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"

namespace {

constexpr int32_t SETTLE_MS = 2000;
constexpr int32_t MEASURE_MS = 10000;
constexpr int32_t WAIT_STEP_MS = 100;

// utime + stime of a /proc stat file, in clock ticks.
double cpu_ticks(const std::string& stat_path) {
    std::ifstream file(stat_path);
    std::string line;
    std::getline(file, line);
    // The command name in parentheses may hold spaces; the fields after it are fixed.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) ticks += std::stod(field);
    }
    return ticks;
}

void wait_ms(int32_t ms, int32_t* line) {
    for (int32_t waited = 0; waited < ms; waited += WAIT_STEP_MS) {
        platform_sleep_ms(WAIT_STEP_MS);
        statement_end((*line)++);
    }
}

// Percent of one core used by the window thread and by the whole process over MEASURE_MS.
void measure(const char* what, int32_t* line) {
    const std::string window_stat = "/proc/self/task/" + std::to_string(getpid()) + "/stat";
    const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
    wait_ms(SETTLE_MS, line);
    const double window_before = cpu_ticks(window_stat);
    const double process_before = cpu_ticks("/proc/self/stat");
    const int64_t start = platform_clock_ms();
    wait_ms(MEASURE_MS, line);
    const double seconds = static_cast<double>(platform_clock_ms() - start) / 1000.0;
    const double window_percent =
        100.0 * (cpu_ticks(window_stat) - window_before) / ticks_per_second / seconds;
    const double process_percent =
        100.0 * (cpu_ticks("/proc/self/stat") - process_before) / ticks_per_second / seconds;
    std::printf("%-34s window thread %5.2f %% of a core, whole process %5.2f %%\n", what,
                window_percent, process_percent);
    std::fflush(stdout);
}

void screen_program(int32_t /*argument*/) {
    int32_t line = 1;
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    const uint32_t mark = temporary_mark();
    for (int32_t row = 1; row <= 29; ++row) {
        print_string(string_from_cstring("An unchanging screen of text, eighty columns wide, "
                                         "line after line."),
                     WITH_LINE_END);
        free_temporaries(mark, 0);
        statement_end(line++);
    }
    locate(0, 0, 0, 0, 0, LOCATE_VISIBLE_GIVEN);
    measure("unchanging screen (cursor hidden):", &line);
    locate(0, 0, 1, 0, 0, LOCATE_VISIBLE_GIVEN);
    measure("blinking cursor only:", &line);
    platform_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "window_cpu_bench needs an X display (bench/run.sh starts one)\n");
        return 1;
    }
    return runtime_main(argc, argv, screen_program, window_event_loop);
}

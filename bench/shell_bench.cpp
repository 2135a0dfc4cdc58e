// The shell and the listing:
//   shell_function of "true", which does nothing, 200 times: the median round trip from
//     the call to its return, beside a bare posix_spawn and waitpid of the same program
//     (reported);
//   list_files of a directory of 5,000 entries onto a mode-12 page (reported).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_screen.h"
#include "runtime/core/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/shell.h"
#include "runtime/screen/text_screen.h"

// environ passes this process's environment to the spawned program.
extern char** environ;

namespace {

constexpr int ROUND_TRIPS = 200;
constexpr int LISTING_ENTRIES = 5000;
constexpr int LISTINGS = 20;

double now_us() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The copy is sorted and its upper middle taken: of 200 values, the one at index 100.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report_round_trips() {
    StrDesc* command = string_from_cstring("true");
    std::vector<double> statement;
    for (int n = 0; n < ROUND_TRIPS; ++n) {
        const double start = now_us();
        const int32_t code = shell_function(command);
        statement.push_back(now_us() - start);
        // Any nonzero exit code is printed, but the round trip still counts in the median.
        if (code != 0) std::printf("exit code %d\n", code);
    }
    string_free(command);

    std::vector<double> bare;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (int n = 0; n < ROUND_TRIPS; ++n) {
        const double start = now_us();
        pid_t child = -1;
        // The path is absolute, so no search is made; a failed spawn is still timed, without the
        // wait.
        if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) == 0)
            waitpid(child, nullptr, 0);
        bare.push_back(now_us() - start);
    }
    std::printf(
        "shell_function(\"true\"), %d runs: median %.0f us (bare spawn and wait: "
        "median %.0f us)\n",
        ROUND_TRIPS, median(statement), median(bare));
}

void report_listing() {
    // The directory name carries the pid, and %05d gives names f00000.dat to f04999.dat, so all
    // 5,000 are distinct and sort in order.
    const std::string directory = "/tmp/gravewick-shell-bench-" + std::to_string(getpid());
    std::filesystem::create_directory(directory);
    for (int n = 0; n < LISTING_ENTRIES; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "/f%05d.dat", n);
        std::ofstream(directory + name);
    }
    // The working directory moves into the test directory for the listings and is restored before
    // the directory is removed.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    std::vector<double> times;
    for (int n = 0; n < LISTINGS; ++n) {
        // The clear comes before the timer starts, so each listing begins on an empty page and is
        // the only work timed.
        clear_screen(0, 0, 0);
        const double start = now_us();
        list_files(nullptr, OMITTED);
        times.push_back(now_us() - start);
        if (error_pending()) std::printf("error %u\n", pending_error);
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(directory);
    std::printf("list_files of %d entries onto a mode-12 page, %d listings: median %.1f ms\n",
                LISTING_ENTRIES, LISTINGS, median(times) / 1000.0);
}

}  // namespace

int main() {
    // The screen must be in mode 12 and the file layer set up before any shell or listing call.
    screen_ready(12);
    file_layer_init();
    report_round_trips();
    report_listing();
    return 0;
}

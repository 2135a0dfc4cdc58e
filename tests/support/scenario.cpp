#include "tests/support/scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>

#include "runtime/display/frames.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"

namespace {

constexpr int32_t IDLE_PRESENT_MS = 16;

// The local time of day the runtime starts at, when a scenario chose one.
std::optional<LocalTime> start_time_of_day;

std::map<std::string, ScenarioFunction>& scenarios() {
    static std::map<std::string, ScenarioFunction> registered;
    return registered;
}

// A window loop without a window: it shows nothing, but moves past every frame the way a
// window would, so the composer can keep releasing and reusing frames. Like the window
// without a display, it tells the runtime that no key will come.
void idle_window_loop(int, char**) {
    keyboard_absent.store(1, std::memory_order_release);
    for (;;) {
        // The key intake lives on this thread, as on the window's: the lock toggles the
        // housekeeping poll found are taken in here.
        keyboard_follow_lock_keys();
        frame_ring_mark_consumed(ring_newest.load(std::memory_order_acquire));
        platform_sleep_ms(IDLE_PRESENT_MS);
    }
}

}  // namespace

ScenarioRegistration::ScenarioRegistration(const char* name, ScenarioFunction function) {
    scenarios()[name] = function;
}

int scenario_main_or_tests(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--scenario") == 0) {
        auto found = scenarios().find(argv[2]);
        if (found == scenarios().end()) {
            std::fprintf(stderr, "no scenario %s\n", argv[2]);
            return 2;
        }
        found->second(std::vector<std::string>(argv + 3, argv + argc));
        std::fflush(stderr);
        return SCENARIO_RETURNED;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

ChildResult run_scenario(const std::string& name, const std::vector<std::string>& args,
                         const std::vector<std::string>& extra_env, int timeout_ms) {
    std::vector<std::string> child_args{"--scenario", name};
    child_args.insert(child_args.end(), args.begin(), args.end());
    ChildProcess child(platform_executable_path(), child_args, extra_env);
    return child.wait(timeout_ms);
}

void scenario_start_at(int32_t hour, int32_t minute, int32_t second) {
    start_time_of_day = LocalTime{hour, minute, second};
}

void run_runtime(ProgramMain program, const std::vector<std::string>& args) {
    run_runtime_with(program, idle_window_loop, args);
}

void run_runtime_with(ProgramMain program, WindowLoop window_loop,
                      const std::vector<std::string>& args) {
    // The calendar turns to its next second a millisecond after this, so start-up does not
    // spend up to a second waiting for it; the time of day stays within a second of the
    // real one.
    const time_t now = time(nullptr);
    tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    clock_seam_set_calendar(
        now, start_time_of_day.value_or(LocalTime{local.tm_hour, local.tm_min, local.tm_sec}));

    std::vector<std::string> arg_strings{"scenario"};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arg_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    runtime_main(static_cast<int>(arg_strings.size()), argv.data(), program, window_loop);
    platform_exit(SCENARIO_RETURNED);
}

void scenario_say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

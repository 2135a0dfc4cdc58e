/*
 * Checks the runtime's start-up and the ways a process can end. The in-process tests call
 * command_line_build and runtime_prepare directly and then inspect the globals they fill: the
 * command line, low_memory, data_segment, variable_memory, the clock base, the font tables and the
 * memory report. Each SCENARIO body runs in a child process started by run_scenario and reports
 * through scenario_say. The TEST cases below the scenarios check the child's exit code and the
 * lines it said.
 */
#include "runtime/process/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/memory_report.h"
#include "runtime/screen/images.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/strings.h"
#include "tests/strings/strings_fixture.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"

namespace {

class Startup : public StringsTest {};

TEST_F(Startup, TheCommandLineJoinsTheArgumentsWithSingleSpaces) {
    struct Case {
        std::vector<std::string> argv;
        const char* command_line;
    };
    // Arguments after argv[0] are joined with one space and copied as they stand, so doubled
    // spaces inside an argument survive and an empty argument leaves a leading space: {"", "x"}
    // gives " x".
    const Case cases[] = {
        {{"gravewick"}, ""},
        {{"gravewick", "a", "b"}, "a b"},
        {{"gravewick", "look"}, "look"},
        {{"gravewick", "two  spaces", "x"}, "two  spaces x"},
        {{"gravewick", "", "x"}, " x"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> strings = c.argv;
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        command_line_build(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(string_view_of(command_line()), c.command_line);
    }
}

TEST_F(Startup, StartUpLeavesTheBiosDataAreaAndTablesAsTheProgramExpects) {
    clock_seam_set_calendar(1700000000, {10, 0, 0});
    std::string args[] = {"gravewick", "a", "b"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data()};
    low_memory[0x100] = 0xEE;  // start-up clears whatever was there
    // The checks below show that runtime_prepare leaves the first 0x400 bytes zero, including the
    // 0xEE planted at 0x100, and sets the four bytes from 0x41A.
    runtime_prepare(3, argv);

    for (uint32_t n = 0; n < 0x400; ++n)
        ASSERT_EQ(low_memory[n], 0) << "byte " << n;
    EXPECT_EQ(low_memory[0x41A], 0x1E);
    EXPECT_EQ(low_memory[0x41B], 0x00);
    EXPECT_EQ(low_memory[0x41C], 0x1E);
    EXPECT_EQ(low_memory[0x41D], 0x00);
    // Below the 8 zero bytes: the records of the empty and the space string.
    EXPECT_EQ(data_segment.record_top, 65520u);
    EXPECT_EQ(string_view_of(command_line()), "a b");
    EXPECT_EQ(environment_count(), platform_environment_count());
    EXPECT_EQ(platform_working_directory(), executable_directory());
    EXPECT_EQ(variable_memory.top, variable_memory.base);
    // Taken at the first whole second the calendar reached after start-up began.
    EXPECT_EQ(time_of_day_base() % 1000, 0);
    // The bounds sit one to three whole seconds above 36000000 milliseconds, which is ten hours,
    // the {10, 0, 0} given to the clock seam.
    EXPECT_GE(time_of_day_base(), 36001000);
    EXPECT_LE(time_of_day_base(), 36003000);

    struct Font {
        int32_t number, width, height;
    };
    // Fonts 9, 15 and 17 are fonts 8, 14 and 16 at twice the width, and all six are monospace. A
    // number between them, such as 10, has width 0.
    for (const Font& f : {Font{8, 8, 8}, Font{9, 16, 8}, Font{14, 8, 14}, Font{15, 16, 14},
                          Font{16, 8, 16}, Font{17, 16, 16}}) {
        EXPECT_EQ(font_width[f.number], f.width) << "font " << f.number;
        EXPECT_EQ(font_height[f.number], f.height) << "font " << f.number;
        EXPECT_EQ(font_style[f.number], FONT_STYLE_MONOSPACE) << "font " << f.number;
    }
    EXPECT_EQ(font_width[10], 0);
}

// The report names every owner in its fixed order, each with what it holds in memory and
// no more than it allocated; each owner but the frames holds something after start-up, and an image
// the program makes shows in the images' count to the byte.
TEST_F(Startup, TheMemoryReportNamesEveryOwnerAndCountsAnImageToTheByte) {
    std::string args[] = {"gravewick"};
    char* argv[] = {args[0].data()};
    runtime_prepare(1, argv);
    const ScratchDirectory scratch("gravewick-memory");
    const std::string path = scratch.path() + "/report";
    // The report has one line per owner: its name, the bytes it holds and the bytes allocated to
    // it. The loop reads these as three whitespace-separated fields.
    write_memory_report(path.c_str());
    std::ifstream report(path);
    std::vector<std::string> names;
    std::string name;
    int64_t held = 0;
    int64_t allocated = 0;
    while (report >> name >> held >> allocated) {
        names.push_back(name);
        EXPECT_LE(held, allocated) << name;
        // No frame is composed before the threads start.
        if (name != "frames") {
            EXPECT_GT(held, 0) << name;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"low_memory", "fixed_tables", "string_pools",
                                               "variable_memory", "images", "frames"}));

    const MemoryOwners before = memory_owners(all_bytes);
    EXPECT_EQ(before.low_memory, static_cast<int64_t>(LOW_MEMORY_BYTES));
    EXPECT_GE(before.string_pools, static_cast<int64_t>(MAIN_POOL_FIRST_BYTES));
    EXPECT_GE(before.variable_memory, VARIABLE_MEMORY_FIRST_BLOCK);
    const ImageHandle image = create_image(100, 60, 13, GIVEN);
    ASSERT_EQ(pending_error, 0u);
    // 100 by 60 pixels at one byte each is 6000 bytes, and a 256-entry palette at 4 bytes each
    // adds 1024, for 7024 bytes in all.
    EXPECT_EQ(memory_owners(all_bytes).images - before.images, 100 * 60 + 256 * 4)
        << "the pixels and the palette of a mode-13 image";
    free_image(image, GIVEN);
    EXPECT_EQ(memory_owners(all_bytes).images, before.images);
}

// ---------------------------------------------------------------------------------------
// Whole-process paths, one child process each.
// ---------------------------------------------------------------------------------------

SCENARIO(exit_sequence_waits_for_both_threads) {
    reset_core_state();
    // Each thread polls exit_in_progress, which here only run_exit_sequence can raise, then sleeps
    // before setting its own bit in thread_exit_acks. The test finds both messages only if the
    // sequence waited for bits 1 and 2, the later of which comes 300 ms after the sequence starts.
    platform_start_thread([] {
        while (exit_in_progress.load() == 0)
            platform_sleep_ms(1);
        platform_sleep_ms(150);
        scenario_say("program parked");
        thread_exit_acks.fetch_or(1);
    });
    platform_start_thread([] {
        while (exit_in_progress.load() == 0)
            platform_sleep_ms(1);
        platform_sleep_ms(300);
        scenario_say("timer ended");
        thread_exit_acks.fetch_or(2);
    });
    run_exit_sequence();
}

SCENARIO(end_statement) {
    run_runtime([](int32_t) {
        statement_end(1);
        end_program();
    });
}

SCENARIO(window_close) {
    run_runtime([](int32_t) {
        platform_start_thread([] {
            platform_sleep_ms(100);
            close_request.fetch_or(1);
        });
        // The loop has no exit of its own, so only statement_end, once the thread raises
        // close_request, can end the child.
        for (int32_t line = 1;; ++line) {
            platform_sleep_ms(1);
            statement_end(line);
        }
    });
}

SCENARIO(program_handles_close) {
    run_runtime([](int32_t) {
        // This first read comes before any close arrives. The test relies on it to stop the later
        // close request from ending the program inside statement_end.
        read_close_request();
        platform_start_thread([] {
            platform_sleep_ms(100);
            close_request.fetch_or(1);
        });
        int32_t seen = 0;
        // The loop ends on the first nonzero read, and the test expects the value 1, the bit the
        // thread set.
        while ((seen = read_close_request()) == 0) {
            platform_sleep_ms(1);
            statement_end(1);
        }
        platform_sleep_ms(200);  // the housekeeping thread must leave the close to us
        scenario_say("close seen " + std::to_string(seen));
        end_program();
    });
}

SCENARIO(program_returns) {
    run_runtime([](int32_t) {
        // The program body returns at once, and stop_requested is set 100 ms later; the child must
        // still end with exit code 0.
        platform_start_thread([] {
            platform_sleep_ms(100);
            scenario_say("stopping");
            stop_requested = 1;
        });
    });
}

SCENARIO(tick_count_advances) {
    run_runtime([](int32_t) {
        // Reads the tick count as a 24-bit little-endian value from bytes 0x46C to 0x46E. Byte
        // 0x46F is reported separately.
        auto ticks = [] {
            return low_memory_load(0x46C) | low_memory_load(0x46D) << 8 |
                   low_memory_load(0x46E) << 16;
        };
        platform_sleep_ms(50);
        const uint32_t first = ticks();
        // At about 18 ticks a second, 300 ms should add about 5 ticks, so the test's demand for 3
        // leaves room for timing slack.
        platform_sleep_ms(300);
        const uint32_t second = ticks();
        scenario_say("ticks " + std::to_string(first) + " " + std::to_string(second) + " " +
                     std::to_string(low_memory_load(0x46F)));
        end_program();
    });
}

TEST(ProcessLifecycle, TheExitSequenceWaitsForBothAcknowledgements) {
    ChildResult result = run_scenario("exit_sequence_waits_for_both_threads");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("program parked"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("timer ended"), std::string::npos) << result.output;
}

TEST(ProcessLifecycle, EveryWayOutEndsWithExitCodeZero) {
    for (const char* scenario : {"end_statement", "window_close", "program_returns"}) {
        ChildResult result = run_scenario(scenario);
        EXPECT_TRUE(result.exited) << scenario << "\n" << result.output;
        EXPECT_EQ(result.exit_code, 0) << scenario << "\n" << result.output;
    }
}

TEST(ProcessLifecycle, AProgramThatReadsCloseRequestsIsNotEndedByThem) {
    ChildResult result = run_scenario("program_handles_close");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("close seen 1"), std::string::npos) << result.output;
}

TEST(ProcessLifecycle, TheHousekeepingThreadKeepsTheBiosClockRunning) {
    ChildResult result = run_scenario("tick_count_advances");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const size_t at = result.output.find("ticks ");
    ASSERT_NE(at, std::string::npos) << result.output;
    // fourth starts at 1 so that only sscanf can make it 0, and a return of 3 shows all three
    // numbers were parsed.
    unsigned first = 0, second = 0, fourth = 1;
    ASSERT_EQ(std::sscanf(result.output.c_str() + at, "ticks %u %u %u", &first, &second, &fourth),
              3);
    EXPECT_GE(second, first + 3) << "about 18 ticks a second";
    EXPECT_EQ(fourth, 0u);
}

}  // namespace

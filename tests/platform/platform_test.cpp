/*
 * Tests the platform layer: the millisecond and calendar clocks with their test seams, sleeping
 * and wake notifications, started threads, process queries, positional file reads and delete
 * failures, scripted message boxes and the host keyboard state. Checks that depend on start-up or
 * on the environment run in a child process: a SCENARIO block prints its findings with
 * scenario_say, and the test that calls run_scenario searches the captured output for those lines.
 * Each test passes environment entries to run_scenario, a bare name such as DISPLAY for a child
 * without that variable and NAME=value for one with it. Seams a test installs are reset or removed
 * before it ends, so later tests see the real clock and real boxes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/platform/clock.h"
#include "runtime/platform/file.h"
#include "runtime/platform/keyboard_state.h"
#include "runtime/platform/message_box.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/xvfb.h"

namespace {

// Reads the steady clock directly, so elapsed-time checks do not depend on platform_clock_ms or on
// whatever its seam holds.
int64_t steady_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

TEST(Clock, TheMillisecondClockCountsFromProcessStartAndFollowsTheSeam) {
    const int64_t first = platform_clock_ms();
    EXPECT_GE(first, 0);
    platform_sleep_ms(20);
    EXPECT_GE(platform_clock_ms() - first, 20);

    // Once set, the clock reads the seam's value; shifting by -500000 takes 1000000 to about
    // 500000, and the 5 ms tolerance covers time passing between calls.
    clock_seam_set_ms(1000000);
    EXPECT_NEAR(static_cast<double>(platform_clock_ms()), 1000000.0, 5.0);
    clock_seam_shift_ms(-500000);
    EXPECT_NEAR(static_cast<double>(platform_clock_ms()), 500000.0, 5.0);
    clock_seam_reset();
    // After the reset the clock counts from process start again, which in a test run stays far
    // below 100 seconds.
    EXPECT_LT(platform_clock_ms(), 100000);
}

TEST(Clock, TheCalendarSeamTurnsToTheNextSecondAlmostAtOnce) {
    clock_seam_set_calendar(1000, {23, 59, 59});
    // The second may already have turned on a busy machine: a millisecond is short.
    const int64_t first = platform_calendar_seconds();
    EXPECT_TRUE(first == 1000 || first == 1001) << first;
    // Five milliseconds is enough for the seam's clock to pass 23:59:59, so the calendar must now
    // read 1001 whichever value the first read saw.
    platform_sleep_ms(5);
    EXPECT_EQ(platform_calendar_seconds(), 1001);
    LocalTime local;
    ASSERT_TRUE(platform_local_time(1001, &local));
    EXPECT_EQ(local.hour, 0) << "the day wraps at midnight";
    EXPECT_EQ(local.minute, 0);
    EXPECT_EQ(local.second, 0);
    // Second 1000 plus 59 whole days: 30 days take 1970-01-01 to January 31, 28 more reach
    // February 28 in that non-leap year, and one more reaches March 1.
    ASSERT_TRUE(platform_local_time(1000 + 59 * 86400, &local));
    EXPECT_EQ(local.year * 10000 + local.month * 100 + local.day, 19700301)
        << "the seam's date counts whole days from its own, 1970-01-01 unless given";
    // A seam value of -1 is reported unchanged rather than replaced by the real time.
    clock_seam_set_calendar(-1, {});
    EXPECT_EQ(platform_calendar_seconds(), -1);
    clock_seam_reset();
    // After the reset the calendar is real again, far past any value the seam was given.
    EXPECT_GT(platform_calendar_seconds(), 1700000000);
}

TEST(Clock, LocalTimeHonoursTheTimeZone) {
    // tzset makes the C library reread TZ; without it the zone read earlier could still be in use.
    setenv("TZ", "UTC", 1);
    tzset();
    LocalTime local;
    ASSERT_TRUE(platform_local_time(1700000000, &local));  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(local.hour, 22);
    EXPECT_EQ(local.minute, 13);
    EXPECT_EQ(local.second, 20);
    EXPECT_EQ(local.year, 2023);
    EXPECT_EQ(local.month, 11);
    EXPECT_EQ(local.day, 14);
    setenv("TZ", "Asia/Kolkata", 1);  // UTC+05:30
    tzset();
    // 22:13:20 plus five and a half hours is 03:43:20, past midnight, so the date moves to the
    // 15th.
    ASSERT_TRUE(platform_local_time(1700000000, &local));
    EXPECT_EQ(local.hour, 3);
    EXPECT_EQ(local.minute, 43);
    EXPECT_EQ(local.day, 15) << "the date turns with the time zone";
    // TZ is removed and reread so later tests use the machine's own zone.
    unsetenv("TZ");
    tzset();
}

TEST(Sleep, AZeroLengthSleepYieldsForAboutAMillisecond) {
    const int64_t start = steady_us();
    for (int n = 0; n < 20; ++n)
        platform_sleep_ms(0);
    const int64_t elapsed = steady_us() - start;
    // Twenty zero-length sleeps must take at least 18 ms; allowing 900 µs each leaves slack for
    // timers that fire a little early.
    EXPECT_GE(elapsed, 20 * 900) << "it gives the processor up instead of spinning";
}

TEST(Sleep, AWakeEndsAZeroLengthSleepAndANotificationIsNeverLost) {
    // Notified after the sequence was read: the wait returns at once.
    const uint32_t seen = platform_wake_sequence();
    platform_wake_sleepers();
    const int64_t start = steady_us();
    platform_wait_for_wake(seen, 5000000);
    EXPECT_LT(steady_us() - start, 1000000);

    // Notified while waiting: the wait ends long before its time.
    std::thread waker([] {
        platform_sleep_ms(30);
        platform_wake_sleepers();
    });
    // The waker may fire before the wait begins; the sequence is read first, so either way the
    // wait ends well before the limit passed.
    const int64_t wait_start = steady_us();
    platform_wait_for_wake(platform_wake_sequence(), 5000000);
    EXPECT_LT(steady_us() - wait_start, 2000000);
    waker.join();
}

TEST(Sleep, StartedThreadsRun) {
    // Static, so the capture-free lambda can reach it; the loop gives the thread up to about two
    // seconds at 1 ms per poll.
    static std::atomic<int> ran{0};
    platform_start_thread([] { ran = 1; });
    for (int n = 0; n < 2000 && ran.load() == 0; ++n)
        platform_sleep_ms(1);
    EXPECT_EQ(ran.load(), 1);
}

TEST(Process, ExecutablePathEnvironmentAndWorkingDirectory) {
    const std::string path = platform_executable_path();
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_tests");
    int32_t count = 0;
    // environ is walked directly so the count can be compared with what the platform reports.
    for (char** e = environ; *e != nullptr; ++e)
        ++count;
    EXPECT_EQ(platform_environment_count(), count);
    const std::string before = platform_working_directory();
    EXPECT_TRUE(platform_change_directory("/"));
    EXPECT_EQ(platform_working_directory(), "/");
    EXPECT_FALSE(platform_change_directory("/no/such/directory"));
    EXPECT_FALSE(platform_change_directory(""));
    // The directory is restored so later tests that use relative paths still find their files.
    EXPECT_TRUE(platform_change_directory(before));
}

TEST(File, ReadsAtAnyOffsetShortOnlyAtTheEndAndTellsWhyItWasRefused) {
    const ScratchDirectory scratch("gravewick-file");
    ASSERT_TRUE(scratch.ok());
    const std::string directory = scratch.path();
    const std::string name = directory + "/data.bin";
    std::ofstream(name, std::ios::binary) << "0123456789";

    // Preset to OTHER so that reading NONE afterwards proves the open wrote the result.
    FileFailure failure = FileFailure::OTHER;
    const PlatformFile file = platform_file_open_read(name, &failure);
    ASSERT_NE(file, NO_PLATFORM_FILE);
    EXPECT_EQ(failure, FileFailure::NONE);
    EXPECT_EQ(platform_file_size(file), 10);
    char bytes[8] = {};
    EXPECT_EQ(platform_file_read_at(file, 3, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "3456");
    // Ten bytes from offset 8 leave only bytes 8 and 9, so asking for 8 yields 2.
    EXPECT_EQ(platform_file_read_at(file, 8, bytes, 8), 2) << "short at the end";
    EXPECT_EQ(platform_file_read_at(file, 50, bytes, 8), 0) << "nothing past the end";
    platform_file_close(file);

    EXPECT_EQ(platform_file_delete(name), FileFailure::NONE);
    EXPECT_EQ(platform_file_delete(name), FileFailure::NOT_FOUND);
    // A directory given to delete is neither removed nor reported as a directory: the call answers
    // NOT_FOUND.
    EXPECT_EQ(platform_file_delete(directory), FileFailure::NOT_FOUND) << "never a directory";
    EXPECT_EQ(platform_file_open_read(name, &failure), NO_PLATFORM_FILE);
    EXPECT_EQ(failure, FileFailure::NOT_FOUND);
    EXPECT_EQ(platform_file_open_read(directory + "/missing/data.bin", &failure), NO_PLATFORM_FILE);
    // A missing parent directory gives PATH_NOT_FOUND, kept apart from NOT_FOUND for a missing
    // file in an existing directory.
    EXPECT_EQ(failure, FileFailure::PATH_NOT_FOUND);
}

TEST(MessageBoxSeam, ScriptedAnswersAreTakenInOrderAndRecorded) {
    // Two scripted answers for three boxes: the third box fails, yet all three are recorded.
    message_box_seam_install({MessageBoxAnswer::YES, MessageBoxAnswer::NO});
    EXPECT_EQ(platform_message_box("A", "one\ntwo", MessageBoxButtons::YES_NO,
                                   MessageBoxModality::SYSTEM),
              MessageBoxAnswer::YES);
    EXPECT_EQ(platform_message_box("B", "x", MessageBoxButtons::YES_NO, MessageBoxModality::SYSTEM),
              MessageBoxAnswer::NO);
    EXPECT_EQ(
        platform_message_box("C", "y", MessageBoxButtons::OK, MessageBoxModality::APPLICATION),
        MessageBoxAnswer::FAILED)
        << "once the script is used up boxes fail to appear";
    auto records = message_box_seam_records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].caption, "A");
    EXPECT_EQ(records[0].text, "one\ntwo");
    EXPECT_EQ(records[0].buttons, MessageBoxButtons::YES_NO);
    EXPECT_EQ(records[0].modality, MessageBoxModality::SYSTEM);
    EXPECT_EQ(records[2].modality, MessageBoxModality::APPLICATION);
    // The description escapes the newline in the text as a backslash and n, keeping it on one
    // line.
    EXPECT_EQ(message_box_describe(records[0]),
              "message box [A] [one\\ntwo] buttons=yes_no modality=system answer=yes");
    message_box_seam_remove();
    // Removing the seam also drops its records.
    EXPECT_TRUE(message_box_seam_records().empty());
}

TEST(MessageBoxSeam, BoxesFromSeveralThreadsAreAllRecorded) {
    // With an empty script every box fails, but 4 threads times 8 boxes must give 32 records, so
    // no call is lost under concurrency.
    message_box_seam_install({});
    std::thread others[4];
    for (auto& t : others) {
        t = std::thread([] {
            for (int n = 0; n < 8; ++n) {
                platform_message_box("T", "t", MessageBoxButtons::OK, MessageBoxModality::SYSTEM);
            }
        });
    }
    for (auto& t : others)
        t.join();
    EXPECT_EQ(message_box_seam_records().size(), 32u);
    message_box_seam_remove();
}

// Start-up lets the software renderer draw on the window thread unless the user chose a
// count of threads; its own choice stays out of the environment the program sees.
SCENARIO(renderer_threads) {
    platform_init();
    int32_t entries = 0;
    for (char** e = environ; *e != nullptr; ++e)
        ++entries;
    // Start-up sets LP_NUM_THREADS to 0 only when it was absent and hides that entry from the
    // program's own environment count, so the difference shows 1; a value the user set stays
    // visible and the difference is 0.
    const char* threads = std::getenv("LP_NUM_THREADS");
    scenario_say(std::string("renderer threads ") + (threads != nullptr ? threads : "unset") +
                 ", program sees " +
                 (platform_environment_value("LP_NUM_THREADS").empty() ? "nothing" : "it") +
                 ", counted " + std::to_string(entries - platform_environment_count()) + " less");
}

TEST(Process, TheRendererDrawsOnTheWindowThreadUnlessTheUserChoseACount) {
    // The bare name gives a child started without LP_NUM_THREADS.
    ChildResult chosen = run_scenario("renderer_threads", {}, {"LP_NUM_THREADS"});
    EXPECT_NE(chosen.output.find("renderer threads 0, program sees nothing, counted 1 less"),
              std::string::npos)
        << chosen.output;
    ChildResult users = run_scenario("renderer_threads", {}, {"LP_NUM_THREADS=3"});
    EXPECT_NE(users.output.find("renderer threads 3, program sees it, counted 0 less"),
              std::string::npos)
        << users.output;
}

SCENARIO(box_without_display) {
    const MessageBoxAnswer answer =
        platform_message_box("Unhandled Error #9", "Line:3\nSubscript out of range\nContinue?",
                             MessageBoxButtons::YES_NO, MessageBoxModality::SYSTEM);
    scenario_say(answer == MessageBoxAnswer::FAILED ? "answer failed" : "answer given");
}

TEST(MessageBox, WithoutADisplayTheBoxGoesToStandardErrorAndFails) {
    // With DISPLAY left out, the caption and each line of the text go to standard error followed
    // by newlines, and the box answers FAILED.
    ChildResult result = run_scenario("box_without_display", {}, {"DISPLAY"});
    EXPECT_NE(result.output.find("Unhandled Error #9\nLine:3\nSubscript out of range\nContinue?\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("answer failed"), std::string::npos) << result.output;
}

SCENARIO(keyboard_state) {
    const HostKeyboardState state = platform_keyboard_state();
    scenario_say(std::string("caps ") + (state.caps_lock_on ? "on" : "off") + " num " +
                 (state.num_lock_on ? "on" : "off") + " lshift " +
                 (state.left_shift_down ? "down" : "up") + " rctrl " +
                 (state.right_ctrl_down ? "down" : "up"));
    const HostKeyboardState toggles = platform_lock_toggles();
    scenario_say(std::string("toggles caps ") + (toggles.caps_lock_on ? "on" : "off") + " num " +
                 (toggles.num_lock_on ? "on" : "off") + " scroll " +
                 (toggles.scroll_lock_on ? "on" : "off"));
}

TEST(KeyboardState, WithoutADisplayEverythingIsOffAndUp) {
    ChildResult result = run_scenario("keyboard_state", {}, {"DISPLAY"});
    EXPECT_NE(result.output.find("caps off num off lshift up rctrl up"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("toggles caps off num off scroll off"), std::string::npos)
        << result.output;
}

TEST(KeyboardState, LockTogglesAndHeldModifiersComeFromTheXServer) {
    // A separate X server with its own client, so key events reach only the display the child is
    // pointed at.
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    XClient client(server.display_name());
    ASSERT_TRUE(client.ok());

    ChildResult before = run_scenario("keyboard_state", {}, {server.display_env()});
    EXPECT_NE(before.output.find("caps off num off lshift up rctrl up"), std::string::npos)
        << before.output;
    EXPECT_NE(before.output.find("toggles caps off num off scroll off"), std::string::npos)
        << before.output;

    // Each lock key is pressed and released to toggle it on, while Shift_L and Control_R stay held
    // for the next reading.
    ASSERT_TRUE(client.key_event("Caps_Lock", true));
    ASSERT_TRUE(client.key_event("Caps_Lock", false));
    ASSERT_TRUE(client.key_event("Num_Lock", true));
    ASSERT_TRUE(client.key_event("Num_Lock", false));
    ASSERT_TRUE(client.key_event("Shift_L", true));
    ASSERT_TRUE(client.key_event("Control_R", true));
    ChildResult after = run_scenario("keyboard_state", {}, {server.display_env()});
    EXPECT_NE(after.output.find("caps on num on lshift down rctrl down"), std::string::npos)
        << after.output;
    // The poll's one-request reading agrees with the full one.
    EXPECT_NE(after.output.find("toggles caps on num on scroll off"), std::string::npos)
        << after.output;
    // The held keys are released at the end; the result is not checked.
    client.key_event("Shift_L", false);
    client.key_event("Control_R", false);
}

}  // namespace

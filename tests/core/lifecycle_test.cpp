/*
 * Checks the start-up helpers: how the executable's directory is cut from its path, how the
 * time-of-day and tick bases are taken at the next whole second from a controllable clock and
 * calendar, and how bios_tick_update turns them into a three-byte tick count in low memory. Each
 * timing test sets the calendar through the clock seam and calls time_base_init before any tick
 * update is read.
 */
#include "runtime/core/lifecycle.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/memory.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "tests/core/core_fixture.h"

namespace {

class Lifecycle : public CoreTest {};

TEST_F(Lifecycle, TheExecutableDirectoryIsCutAtItsLastSeparator) {
    struct Case {
        const char* path;
        const char* directory;
    };
    // Either a slash or a backslash separates. A path whose only separator is the leading slash
    // keeps that slash, and a drive letter keeps its colon with or without a backslash. A name
    // with no separator, or an empty path, comes back unchanged.
    const Case cases[] = {
        {"/work/main/build/game/gravewick", "/work/main/build/game"},
        {"/gravewick", "/"},
        {"C:\\GAMES\\GW.EXE", "C:\\GAMES"},
        {"C:\\GW.EXE", "C:"},
        {"C:GW.EXE", "C:"},
        {"dir/sub\\gw", "dir/sub"},
        {"gravewick", "gravewick"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(executable_directory_of(c.path), c.directory) << c.path;
}

TEST_F(Lifecycle, TheBiosTickCountFollowsTheTimeOfDay) {
    struct Case {
        LocalTime seam_time;  // the calendar turns one second later, where the base is taken
        int64_t later_ms;
        uint32_t ticks;
    };
    // Each seam time is one second before the base, since time_base_init waits for the next whole
    // second. 23:59:58 gives a base of 23:59:59, so moving 20 ms back reads just before it.
    // 23:59:59 plus 500 ms reads half a second past midnight.
    const Case cases[] = {
        {{0, 0, 0}, 0, 18},            // 00:00:01
        {{11, 59, 59}, 0, 786240},     // noon
        {{23, 59, 58}, -20, 1572461},  // just before 23:59:59, the highest counts of the day
        {{23, 59, 59}, 500, 9},        // past midnight the count starts again
    };
    for (const Case& c : cases) {
        clock_seam_set_calendar(1700000000, c.seam_time);
        time_base_init();
        clock_seam_shift_ms(c.later_ms);
        low_memory[BIOS_TICK_COUNT + 3] = 0x5A;
        bios_tick_update();
        const uint32_t ticks = low_memory[BIOS_TICK_COUNT] | low_memory[BIOS_TICK_COUNT + 1] << 8 |
                               low_memory[BIOS_TICK_COUNT + 2] << 16;
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(low_memory[BIOS_TICK_COUNT + 3], 0x5A) << "the fourth byte is never written";
        // The seam is reset in each round, so the next case's calendar starts from a clean clock.
        clock_seam_reset();
    }
}

TEST_F(Lifecycle, NoonIsStoredAsThreeBytesLowFirst) {
    clock_seam_set_calendar(1700000000, {11, 59, 59});
    time_base_init();
    bios_tick_update();
    // 786240 is 0x0BFF40, so the bytes run 0x40, 0xFF, 0x0B from the lowest address up.
    EXPECT_EQ(low_memory[0x46C], 0x40);
    EXPECT_EQ(low_memory[0x46D], 0xFF);
    EXPECT_EQ(low_memory[0x46E], 0x0B);
}

TEST_F(Lifecycle, AFailingCalendarOrTimeZoneGivesTimeOfDayBaseZero) {
    clock_seam_set_calendar(-1, {12, 0, 0});
    time_base_init();
    EXPECT_EQ(time_of_day_base(), 0);
    clock_seam_set_calendar(1700000000, {-1, 0, 0});
    time_base_init();
    EXPECT_EQ(time_of_day_base(), 0);
}

TEST_F(Lifecycle, TheTimeBaseIsTakenAtTheNextWholeSecond) {
    clock_seam_set_calendar(1700000000, {8, 30, 0});
    const int64_t before = platform_clock_ms();
    time_base_init();
    const int64_t after = platform_clock_ms();
    // The calendar reads 8:30:00, but the base is taken at the following second, 8:30:01.
    EXPECT_EQ(time_of_day_base(), (8 * 3600 + 30 * 60 + 1) * 1000);
    // Read during the wait, however long a busy machine made it.
    EXPECT_GE(tick_base(), before);
    EXPECT_LE(tick_base(), after);
}

}  // namespace

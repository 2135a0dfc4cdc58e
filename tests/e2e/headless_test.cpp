// The headless driver at work: the stand-in program read off its frames with a box held
// open, and composition, presentation and screen rebuilds running side by side.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/display/frames.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/headless_driver.h"
#include "tests/e2e/standin_program.h"
#include "tests/support/scenario.h"
#include "tests/support/wall_clock.h"

namespace {

constexpr int SCENARIO_TIMEOUT_MS = 60000;

// ---------------------------------------------------------------------------------------
// The stand-in program
// ---------------------------------------------------------------------------------------

void read_the_stand_in(HeadlessSession& session) {
    session.require(session.wait_for_row(1, "Gravewick runtime stand-in"), "the banner on row 1");
    session.require(session.wait_for_box("Unhandled Error #9"), "the first error box");
    const ScreenText screen = session.screen();
    session.require(screen.columns == 80 && screen.rows == 25, "an 80x25 screen");
    session.require(session.frame_width() == 640 && session.frame_height() == 400,
                    "a 640x400 frame");
    const ScreenCell banner = screen.cell(1, 1);
    session.require(banner.fg == 0xFFAAAAAA && banner.bg == 0xFF000000, "light grey on black");
    scenario_say("row 1: " + screen.row_text(1));
    session.require(session.answer_box(MessageBoxAnswer::YES), "answering the first box");
    session.require(session.wait_for_box("Unhandled Error #3"), "the second error box");
    scenario_say("second box open");
    // No ends the program; the exit sequence ends the process.
    session.answer_box(MessageBoxAnswer::NO);
}

SCENARIO(standin_read_headless) {
    run_headless(standin_main, read_the_stand_in);
}

TEST(HeadlessDriver, RunsTheStandInReadsItsScreenAnswersItsBoxesAndEnds) {
    const ChildResult result = run_scenario("standin_read_headless", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("row 1: Gravewick runtime stand-in   "), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("second box open"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("[Unhandled Error #9] [Line:30\\nSubscript out of range"
                                 "\\nContinue?] buttons=yes_no modality=system answer=yes"),
              std::string::npos)
        << result.output;
}

// ---------------------------------------------------------------------------------------
// A storm of screen rebuilds while frames are composed and presented
// ---------------------------------------------------------------------------------------

constexpr int64_t STORM_MS = 10000;
// Every mode the screen statement knows, text and pixel, indexed and not.
constexpr int32_t STORM_MODES[] = {0, 1, 2, 7, 8, 9, 10, 11, 12, 13};

// The program: changes mode and width, prints and clears, with a checkpoint after every
// statement so that the exit sequence finds it.
void storm_program(int32_t /*argument*/) {
    std::mt19937 random(7);
    const uint32_t mark = temporary_mark();
    int32_t line = 1;
    for (;;) {
        switch (random() % 6) {
            case 0:
            case 1:
                set_screen_mode(STORM_MODES[random() % std::size(STORM_MODES)], 0, 0, 0, 0,
                                SCREEN_MODE_GIVEN);
                break;
            case 2:
                set_width(WIDTH_DEVICE_SCREEN, random() % 2 == 0 ? 40 : 80,
                          random() % 2 == 0 ? 25 : 50, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
                break;
            case 3:
                clear_screen(0, 0, 0);
                break;
            default:
                print_string(string_from_cstring("The storm prints a line of text here."),
                             WITH_LINE_END);
                break;
        }
        free_temporaries(mark, 0);
        // A combination a mode refuses is dropped, as a trap that resumes would drop it.
        pending_error = 0;
        statement_end(line++);
        // Every rebuild waits for the composer's grant; pauses of up to a few compose
        // ticks let frames of the new screens through between rebuilds.
        platform_sleep_ms(static_cast<int32_t>(random() % 80));
    }
}

void watch_the_storm(HeadlessSession& session) {
    const int64_t end = now_ms() + STORM_MS;
    while (now_ms() < end) {
        session.present();
        platform_sleep_ms(1);
    }
    scenario_say("frames presented: " + std::to_string(session.frames_presented()));
    session.require(session.frames_presented() > 0, "frames during the storm");
    // As a window close would: the housekeeping thread runs the exit sequence.
    close_request.fetch_or(1, std::memory_order_acq_rel);
}

SCENARIO(mode_change_storm) {
    run_headless(storm_program, watch_the_storm);
}

TEST(HeadlessDriver, ComposingAndPresentingSurviveAStormOfScreenRebuilds) {
    const ChildResult result = run_scenario("mode_change_storm", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("frames presented: "), std::string::npos) << result.output;
}

}  // namespace

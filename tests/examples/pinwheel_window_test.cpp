// The pinwheel executable in its real window on a private X server: the first frame on
// screen equals its golden frame pixel for pixel, the bee flies after a real key press,
// and real key presses end the program.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/screenshot.h"
#include "tests/examples/pinwheel_pictures.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int PICTURE_WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 10000;
constexpr int32_t SCREEN_FONT = 16;

using PinwheelWindow = WindowProgramTest;

TEST_F(PinwheelWindow, TheFirstFrameEqualsItsGoldenFrameAndTheBeeFlies) {
    start_program(PINWHEEL_BINARY, {});
    // Builds a predicate that is true when row 1 begins with the caption set in from the third
    // column.
    const auto row_one = [](const char* caption) {
        return [caption](const Screenshot& s) {
            return read_screenshot(s, SCREEN_FONT)
                .row_text(1)
                .starts_with(pinwheel_caption_row(caption));
        };
    };
    Screenshot first;
    // On failure it prints row 1 between bars, so that leading and trailing blanks can be seen.
    ASSERT_TRUE(wait_for_screenshot(server.display_name(), window_, row_one(PINWHEEL_CAPTION),
                                    PICTURE_WAIT_MS, &first))
        << "no caption; row 1 reads |" << read_screenshot(first, SCREEN_FONT).row_text(1) << "|";
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    // The window's first frame must match the same golden file that the headless test writes from
    // its composed frame.
    expect_golden_text(pinwheel_picture(first.width, first.height, first.pixels), PINWHEEL_GOLDEN);
    ASSERT_TRUE(client.press_key(window_, "space"));
    Screenshot flying;
    ASSERT_TRUE(wait_for_screenshot(server.display_name(), window_,
                                    row_one(PINWHEEL_FLYING_CAPTION), PICTURE_WAIT_MS, &flying));
    Screenshot later;
    // This compares against the screenshot with the flying caption, so any later difference means
    // the bee moved.
    ASSERT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [&](const Screenshot& s) { return pinwheel_pixels_changed(flying.pixels, s.pixels) > 0; },
        PICTURE_WAIT_MS, &later))
        << "the bee never moved";
    // A second key ends the flight, and the end statement's prompt then shows on the last row.
    ASSERT_TRUE(client.press_key(window_, "space"));
    Screenshot prompt;
    ASSERT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& s) {
            const ScreenText text = read_screenshot(s, SCREEN_FONT);
            return text.row_text(text.rows).starts_with("Press any key to continue");
        },
        PICTURE_WAIT_MS, &prompt));
    // The last key answers the prompt, and the program must exit with code zero within
    // EXIT_WAIT_MS.
    ASSERT_TRUE(client.press_key(window_, "space"));
    const ChildResult result = program_->wait(EXIT_WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace

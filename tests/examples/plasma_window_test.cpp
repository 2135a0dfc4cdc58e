// The plasma executable in its real window on a private X server: the window's pixels
// advance from one screenshot to the next, each a doubled 320 x 200 picture, until a real
// key press ends it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/screenshot.h"
#include "tests/examples/plasma_checks.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int WAIT_MS = 15000;
constexpr int32_t PROMPT_FONT = 16;

using PlasmaWindow = WindowProgramTest;

TEST_F(PlasmaWindow, ThePictureMovesInTheWindowUntilAKeyIsPressed) {
    start_program(PLASMA_BINARY, {});
    // Waits for the 640 x 400 client area before taking screenshots, so that the size check in
    // plasma_picture_problem can pass.
    ASSERT_TRUE(client.wait_for_client_size(window_, PLASMA_WIDTH, PLASMA_HEIGHT, WAIT_MS))
        << "a 640 x 400 window";
    Screenshot first;
    // The first screenshot that passes every plasma check becomes the baseline.
    ASSERT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& shot) {
            return plasma_picture_problem(shot.width, shot.height, shot.pixels).empty();
        },
        WAIT_MS, &first))
        << plasma_picture_problem(first.width, first.height, first.pixels);
    Screenshot later;
    ASSERT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [&first](const Screenshot& shot) {
            // A later screenshot must also be a valid plasma and differ from the baseline in more
            // than 64000 pixels.
            return plasma_picture_problem(shot.width, shot.height, shot.pixels).empty() &&
                   plasma_pixels_changed(first.pixels, shot.pixels) >
                       PLASMA_WIDTH * PLASMA_HEIGHT / 4;
        },
        WAIT_MS, &later))
        << "the window's picture did not move on";

    ASSERT_TRUE(client.press_key(window_, "q"));
    Screenshot prompt;
    EXPECT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& shot) {
            // The prompt is read from row 25 with the 16-pixel font.
            return read_screenshot(shot, PROMPT_FONT)
                .row_text(25)
                .starts_with("Press any key to continue");
        },
        WAIT_MS, &prompt))
        << read_screenshot(prompt, PROMPT_FONT).row_text(25);
    // A space answers the prompt, and the program must then exit with code zero.
    ASSERT_TRUE(client.press_key(window_, "space"));
    const ChildResult result = program_->wait(WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace

// The sketchbook executable in its real window on a private X server: screenshots of each
// picture equal its golden frame pixel for pixel, and real key presses end the program.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/screenshot.h"
#include "tests/examples/sketchbook_pictures.h"
#include "tests/support/window_fixture.h"

namespace {

// Each wait is the most time allowed in milliseconds; wait_for_screenshot retakes shots until its
// check holds or the time runs out.
constexpr int PICTURE_WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 10000;
constexpr int32_t SCREEN_FONT = 16;

using SketchbookWindow = WindowProgramTest;

TEST_F(SketchbookWindow, EachPictureOnScreenEqualsItsGoldenFrame) {
    start_program(SKETCHBOOK_BINARY, {});
    // The pictures must come in the order of SKETCHBOOK_PICTURES, since each space press below
    // moves the program on to the next one.
    for (const SketchbookPicture& picture : SKETCHBOOK_PICTURES) {
        SCOPED_TRACE(picture.caption);
        const std::string caption = caption_row(picture.caption);
        Screenshot shot;
        ASSERT_TRUE(wait_for_screenshot(
            server.display_name(), window_,
            [&](const Screenshot& s) {
                // The caption in row 1 only shows that the picture has appeared; the whole frame
                // is still compared with the golden file.
                return read_screenshot(s, SCREEN_FONT).row_text(1).starts_with(caption);
            },
            PICTURE_WAIT_MS, &shot))
            << "no caption; row 1 reads |" << read_screenshot(shot, SCREEN_FONT).row_text(1) << "|";
        EXPECT_EQ(shot.width, 640);
        EXPECT_EQ(shot.height, 480);
        // opaque_picture sets every alpha byte to 0xFF, so only the colours are compared with the
        // golden text.
        expect_golden_text(opaque_picture(shot.width, shot.height, shot.pixels), picture.golden);
        ASSERT_TRUE(client.press_key(window_, "space"));
    }
    Screenshot shot;
    ASSERT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& s) {
            const ScreenText text = read_screenshot(s, SCREEN_FONT);
            // row_text(text.rows) reads the bottom row, where the closing prompt stands.
            return text.row_text(text.rows).starts_with("Press any key to continue");
        },
        PICTURE_WAIT_MS, &shot));
    ASSERT_TRUE(client.press_key(window_, "space"));
    // After the last key the program must exit by itself with code 0; its output goes into the
    // failure message.
    const ChildResult result = program_->wait(EXIT_WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace

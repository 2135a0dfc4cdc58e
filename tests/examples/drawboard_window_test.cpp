// The drawing board's executable in its real window under a private X server, drawn on
// with the real pointer through xdotool: a dragged stroke, the right button's clearing,
// the wheel's colours, the top row read back from screenshots, and a key that ends it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/screenshot.h"
#include "tests/support/child_process.h"
#include "tests/support/window_fixture.h"

namespace {

// WAIT_MS bounds each xdotool run, the wait for the window's size and each screenshot poll;
// EXIT_WAIT_MS bounds how long a test waits for the program to end.
constexpr int WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 10000;
// The character-cell height passed to read_screenshot: a 480-pixel frame reads as 480 / 16 = 30
// rows, which is why the closing prompt is looked for in row 30.
constexpr int32_t FONT = 16;
// Masks off the top byte so only the colour channels are compared.
constexpr uint32_t RGB = 0x00FFFFFF;
constexpr uint32_t BLACK = 0;
constexpr uint32_t YELLOW = 0xFFFF55;  // palette entry 14 at full brightness
constexpr char XDOTOOL[] = "/usr/bin/xdotool";

// Builds the expected top row with the pointer position twice, once as MOUSE and once as
// INTERRUPT, coordinates padded to three places and the colour to two; status(0, 0, 14) gives
// "MOUSE X  0  Y  0   INTERRUPT X  0  Y  0   COLOUR 14   ANY KEY ENDS".
std::string status(int32_t x, int32_t y, int32_t colour) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "MOUSE X%3d  Y%3d   INTERRUPT X%3d  Y%3d   COLOUR %2d   ANY KEY ENDS", x, y, x, y,
                  colour);
    return text;
}

// Each test starts the drawing board and waits until its window is 640 x 480, the size every pixel
// coordinate and row read below assumes.
class DrawboardWindow : public WindowProgramTest {
protected:
    void SetUp() override {
        WindowProgramTest::SetUp();
        start_program(DRAWBOARD_BINARY, {});
        ASSERT_TRUE(client.wait_for_client_size(window_, 640, 480, WAIT_MS));
    }

    // Runs xdotool against the private server's display; a failed ASSERT here returns only from
    // this helper, so the calling test keeps going.
    void xdotool(const std::vector<std::string>& args) {
        ChildProcess tool(XDOTOOL, args, {server.display_env()});
        const ChildResult result = tool.wait(WAIT_MS);
        ASSERT_TRUE(result.exited && result.exit_code == 0) << result.output;
    }

    // With --window the coordinates are relative to the program's window, the same frame the
    // screenshots' pixel coordinates use.
    void move_to(int x, int y) {
        xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(x),
                 std::to_string(y)});
    }

    // Waits until the screenshot's pixel at (x, y) satisfies holds.
    template <typename Holds>
    ::testing::AssertionResult pixel_shows(int32_t x, int32_t y, Holds holds) {
        // Polls screenshots until one is 640 wide and holds accepts its pixel; on timeout it
        // reports the last shot's pixel in hex, or 0 when that shot had another width.
        Screenshot shot;
        if (wait_for_screenshot(
                server.display_name(), window_,
                [&](const Screenshot& s) { return s.width == 640 && holds(s.at(x, y) & RGB); },
                WAIT_MS, &shot))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") reads " << std::hex
               << (shot.width == 640 ? shot.at(x, y) & RGB : 0);
    }

    ::testing::AssertionResult top_row_shows(const std::string& text) {
        // Matches a prefix of row 1, so anything after the expected text is ignored.
        Screenshot shot;
        if (wait_for_screenshot(
                server.display_name(), window_,
                [&](const Screenshot& s) {
                    return s.width == 640 && read_screenshot(s, FONT).row_text(1).starts_with(text);
                },
                WAIT_MS, &shot))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the top row reads \""
               << (shot.width == 640 ? read_screenshot(shot, FONT).row_text(1) : "") << "\", not \""
               << text << "\"";
    }
};

// The stroke is an L: pressed at (100, 150), across to (250, 150), down to (250, 300), released
// there; both legs, their ends and midpoints must be drawn, and a pixel 10 below the horizontal
// leg must stay black.
TEST_F(DrawboardWindow, TheRealMouseDrawsClearsAndChangesTheColour) {
    EXPECT_TRUE(top_row_shows(status(0, 0, 14)));
    move_to(100, 150);
    xdotool({"mousedown", "1"});
    move_to(250, 150);
    move_to(250, 300);
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(top_row_shows(status(250, 300, 14)));
    for (const auto& [x, y] : {std::pair{100, 150}, {175, 150}, {250, 150}, {250, 225}, {250, 300}})
        EXPECT_TRUE(pixel_shows(x, y, [](uint32_t p) { return p != BLACK; })) << x << ", " << y;
    EXPECT_TRUE(pixel_shows(175, 160, [](uint32_t p) { return p == BLACK; }));

    // A notch up picks colour 13 and gives the yellow stroke its full colour back.
    xdotool({"click", "4"});
    // Button 4 is the wheel's notch up: the colour goes from 14 to 13, and the yellow stroke must
    // read exactly YELLOW.
    EXPECT_TRUE(top_row_shows(status(250, 300, 13)));
    EXPECT_TRUE(pixel_shows(175, 150, [](uint32_t p) { return p == YELLOW; }));
    // Button 5, a notch down, brings the colour back to 14.
    xdotool({"click", "5"});
    EXPECT_TRUE(top_row_shows(status(250, 300, 14)));

    // The right button clears the board.
    move_to(400, 400);
    // Button 3 is the right button in X's numbering.
    xdotool({"click", "3"});
    EXPECT_TRUE(pixel_shows(175, 150, [](uint32_t p) { return p == BLACK; }));
    // The top row survives the clearing and shows the click's position.
    EXPECT_TRUE(top_row_shows(status(400, 400, 14)));
}

// A key leads to the closing prompt on the last of the 30 rows; the space there must end the
// program with exit code 0.
TEST_F(DrawboardWindow, AnyKeyEndsItThroughTheClosingPrompt) {
    EXPECT_TRUE(top_row_shows(status(0, 0, 14)));
    ASSERT_TRUE(client.press_key(window_, "z"));
    Screenshot shot;
    EXPECT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& s) {
            return s.width == 640 &&
                   read_screenshot(s, FONT).row_text(30).starts_with("Press any key to continue");
        },
        WAIT_MS, &shot));
    ASSERT_TRUE(client.press_key(window_, "space"));
    const ChildResult result = program_->wait(EXIT_WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

// The close request comes right after the first screen shows, and the program must still end with
// exit code 0 within EXIT_WAIT_MS.
TEST_F(DrawboardWindow, ClosingTheWindowEndsItWhileItWaitsForTheRetrace) {
    EXPECT_TRUE(top_row_shows(status(0, 0, 14)));
    client.send_delete_window(window_);
    const ChildResult result = program_->wait(EXIT_WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace

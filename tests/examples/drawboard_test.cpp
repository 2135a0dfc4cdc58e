// The drawing board in the headless driver: the mouse through the intake's entry points
// as the window's callbacks call them, the board read back from the composed frames. Each
// scenario runs the whole program in a process of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "examples/drawboard/drawboard.h"
#include "runtime/display/mouse.h"
#include "runtime/display/window.h"
#include "tests/e2e/headless_driver.h"
#include "tests/support/scenario.h"

namespace {

constexpr int SCENARIO_TIMEOUT_MS = 60000;
constexpr uint32_t RGB = 0x00FFFFFF;
constexpr uint32_t BLACK = 0;
// Palette entries 14 and 13 of mode 12 at full brightness.
constexpr uint32_t YELLOW = 0xFFFF55;
constexpr uint32_t MAGENTA = 0xFF55FF;
constexpr int32_t WHEEL_UP = 4;
constexpr int32_t WHEEL_DOWN = 5;
constexpr int32_t LEFT = 0;
constexpr int32_t RIGHT = 2;

uint32_t pixel(const HeadlessSession& session, int32_t x, int32_t y) {
    return session.frame_pixels()[static_cast<size_t>(y) * session.frame_width() + x] & RGB;
}

// Waits until the pixel at (x, y) satisfies holds.
template <typename Holds>
void wait_for_pixel(HeadlessSession& session, int32_t x, int32_t y, Holds holds,
                    const std::string& what) {
    session.require(session.wait_for_screen([&](const ScreenText&) {
        return session.frame_width() == 640 && session.frame_height() == 480 &&
               holds(pixel(session, x, y));
    }),
                    what);
}

std::string status(int32_t x, int32_t y, int32_t colour) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "MOUSE X%3d  Y%3d   INTERRUPT X%3d  Y%3d   COLOUR %2d   ANY KEY ENDS", x, y, x, y,
                  colour);
    return text;
}

// The board as the window shows a 640 x 480 frame one to one.
void window_maps_mode_12() {
    presentation.mouse_max_x = 639;
    presentation.mouse_max_y = 479;
}

void click(int32_t button, int32_t x, int32_t y) {
    mouse_button_down(button, x, y);
    mouse_button_up(button, x, y);
}

// ---------------------------------------------------------------------------------------
// Scripts
// ---------------------------------------------------------------------------------------

void draw_clear_and_end(HeadlessSession& session) {
    window_maps_mode_12();
    session.require(session.wait_for_row(1, status(0, 0, 14)), "the top row at start");
    // A stroke from (100, 100) to (300, 100) in one move: squares all along it.
    mouse_move(100, 100);
    mouse_button_down(LEFT, 100, 100);
    mouse_move(300, 100);
    mouse_button_up(LEFT, 300, 100);
    session.require(session.wait_for_row(1, status(300, 100, 14)), "the top row after the stroke");
    for (int32_t x : {100, 200, 300}) {
        wait_for_pixel(
            session, x, 100, [](uint32_t p) { return p != BLACK; },
            "the stroke at x " + std::to_string(x));
    }
    wait_for_pixel(
        session, 200, 104, [](uint32_t p) { return p == BLACK; }, "above the pen");
    // The pen's colour pulses: the stroke shows more than one brightness of yellow.
    std::set<uint32_t> shades;
    session.wait_for_screen([&](const ScreenText&) {
        const uint32_t p = pixel(session, 200, 100);
        if ((p >> 16) == ((p >> 8) & 0xFF) && (p & 0xFF) < (p >> 16)) shades.insert(p);
        return shades.size() >= 3;
    });
    session.require(shades.size() >= 3, "the drawing colour pulses");
    // The right button clears the board but not the top row.
    click(RIGHT, 50, 300);
    wait_for_pixel(
        session, 200, 100, [](uint32_t p) { return p == BLACK; }, "the cleared board");
    session.require(session.wait_for_row(1, status(50, 300, 14)), "the top row after clearing");
    // A stroke above the board's top edge leaves the top row alone.
    mouse_button_down(LEFT, 400, 5);
    mouse_button_up(LEFT, 400, 5);
    session.require(session.wait_for_row(1, status(400, 5, 14)), "the top row after a click on it");
    // Any key ends the program with the closing prompt.
    session.type("q");
    session.require(session.wait_for_row(30, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

SCENARIO(drawboard_draw_clear_and_end) {
    run_headless(drawboard_main, draw_clear_and_end);
}

void wheel_changes_the_colour(HeadlessSession& session) {
    window_maps_mode_12();
    session.require(session.wait_for_row(1, status(0, 0, 14)), "the top row at start");
    click(LEFT, 100, 200);
    wait_for_pixel(
        session, 100, 200, [](uint32_t p) { return p != BLACK; }, "a yellow square");
    // Up: the colour before; the yellow square keeps its own colour at full brightness.
    click(WHEEL_UP, 100, 200);
    session.require(session.wait_for_row(1, status(100, 200, 13)), "colour 13 after a notch up");
    wait_for_pixel(
        session, 100, 200, [](uint32_t p) { return p == YELLOW; }, "yellow restored");
    click(LEFT, 200, 200);
    wait_for_pixel(
        session, 200, 200,
        [](uint32_t p) { return p != BLACK && (p >> 16) == (p & 0xFF) && p != YELLOW; },
        "a magenta square");
    // Down twice: past the last drawing colour to the first.
    click(WHEEL_DOWN, 200, 200);
    click(WHEEL_DOWN, 200, 200);
    session.require(session.wait_for_row(1, status(200, 200, 1)),
                    "colour 1 after two notches down");
    wait_for_pixel(
        session, 200, 200, [](uint32_t p) { return p == MAGENTA; }, "magenta restored");
    session.type("q");
    session.require(session.wait_for_row(30, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

SCENARIO(drawboard_wheel) {
    run_headless(drawboard_main, wheel_changes_the_colour);
}

TEST(DrawboardHeadless, TheLeftButtonDrawsTheRightClearsAndAKeyEnds) {
    const ChildResult result =
        run_scenario("drawboard_draw_clear_and_end", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(DrawboardHeadless, TheWheelPicksTheColourAndTheOldOneGetsItsOwnBack) {
    const ChildResult result = run_scenario("drawboard_wheel", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace

// The mouse in the real window under a private X server: pointer moves, clicks of the
// three buttons and wheel notches made with xdotool reach the program as mouse states,
// read through the queries on a pixel page and on the text screen (the column rule), and
// through the mouse interrupt.
//
// The probe program steps through every new state with mouse_next and appends one line
// per state to the file states: "x y left right middle wheel move_x move_y", the position
// with three decimals. After each pass it asks interrupt 33h for the position and buttons
// and writes "BX CX DX" to the file interrupt whenever that changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/program.h"
#include "runtime/display/mouse.h"
#include "runtime/display/window.h"
#include "runtime/machine/machine.h"
#include "runtime/platform/thread.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "tests/e2e/cue_files.h"
#include "tests/support/child_process.h"
#include "tests/support/scenario.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int WAIT_MS = 10000;
constexpr int TOOL_WAIT_MS = 10000;
constexpr int32_t PROBE_POLL_MS = 5;
// The X tool that makes real pointer input (the xdotool package).
constexpr char XDOTOOL[] = "/usr/bin/xdotool";

// ---------------------------------------------------------------------------------------
// The probe program (in the scenario's child process)
// ---------------------------------------------------------------------------------------

std::string scratch;
int32_t probe_mode = 0;

std::string state_line() {
    char line[128];
    std::snprintf(line, sizeof line, "%.3f %.3f %d %d %d %d %d %d\n", mouse_x(), mouse_y(),
                  mouse_button(1), mouse_button(2), mouse_button(3), mouse_wheel(),
                  mouse_movement_x(), mouse_movement_y());
    return line;
}

//   10  IF mode THEN SCREEN mode
//   20  WHILE _MOUSEINPUT: log the state: WEND
//   30  CALL INTERRUPT &H33 with AX = 3: log BX, CX, DX when they change
//   40  GOTO 20
void probe_program(int32_t /*argument*/) {
    routine_enter();
    if (probe_mode != 0) set_screen_mode(probe_mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    statement_end(10);
    std::string states;
    std::string reported;
    for (;;) {
        bool changed = false;
        while (mouse_next() != 0) {
            states += state_line();
            changed = true;
        }
        if (changed) write_file(scratch + "/states", states);
        statement_end(20);
        InterruptRegisters registers{};
        registers.ax = MOUSE_POSITION_AND_BUTTONS;
        call_interrupt(MOUSE_INTERRUPT, &registers, sizeof registers, &registers, sizeof registers);
        const std::string now = std::to_string(registers.bx) + " " + std::to_string(registers.cx) +
                                " " + std::to_string(registers.dx);
        if (now != reported) write_file(scratch + "/interrupt", now);
        reported = now;
        statement_end(30);
        platform_sleep_ms(PROBE_POLL_MS);
        statement_end(40);
    }
}

SCENARIO(mouse_probe_program) {
    scratch = args.at(0);
    probe_mode = std::stoi(args.at(1));
    run_runtime_with(probe_program, window_event_loop);
}

// ---------------------------------------------------------------------------------------
// The test side
// ---------------------------------------------------------------------------------------

class MouseWindow : public WindowProgramTest {
protected:
    void start(int32_t mode, int32_t width, int32_t height) {
        start_program("/proc/self/exe",
                      {"--scenario", "mouse_probe_program", scratch_.path(), std::to_string(mode)});
        ASSERT_TRUE(client.wait_for_client_size(window_, width, height, WAIT_MS));
    }

    // Runs xdotool with args against the private server.
    void xdotool(const std::vector<std::string>& args) {
        ChildProcess tool(XDOTOOL, args, {server.display_env()});
        const ChildResult result = tool.wait(TOOL_WAIT_MS);
        ASSERT_TRUE(result.exited && result.exit_code == 0) << result.output;
    }

    void move_to(int x, int y) {
        xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(x),
                 std::to_string(y)});
    }

    void click(int button) { xdotool({"click", std::to_string(button)}); }

    std::string states() const { return read_file(scratch_.path() + "/states"); }

    // Waits until the states logged after the first `from` bytes hold lines in this order
    // (other lines may come between them).
    ::testing::AssertionResult states_show(size_t from, const std::vector<std::string>& lines) {
        std::string content;
        const bool held = wait_for_file(
            scratch_.path() + "/states",
            [&](const std::string& text) {
                size_t at = from;
                for (const std::string& line : lines) {
                    at = text.find(line + "\n", at);
                    if (at == std::string::npos) return false;
                    at += line.size();
                }
                return true;
            },
            WAIT_MS, &content);
        if (held) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the states after byte " << from << " lack the lines; they read:\n"
               << (from < content.size() ? content.substr(from) : "");
    }

    ::testing::AssertionResult interrupt_shows(const std::string& expected) {
        std::string content;
        if (wait_for_file(
                scratch_.path() + "/interrupt",
                [&](const std::string& text) { return text == expected; }, WAIT_MS, &content))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "interrupt 33h gave \"" << content << "\", not \"" << expected << "\"";
    }
};

TEST_F(MouseWindow, MovesClicksAndNotchesReachTheQueriesOnAPixelPage) {
    start(12, 640, 480);
    move_to(100, 200);
    EXPECT_TRUE(states_show(0, {"100.000 200.000 0 0 0 0 0 0"}));
    EXPECT_TRUE(interrupt_shows("0 100 200"));

    struct Case {
        int button;
        std::string held;  // the state the press leaves
    };
    const Case cases[] = {
        {1, "100.000 200.000 -1 0 0 0 0 0"},  // left
        {3, "100.000 200.000 0 -1 0 0 0 0"},  // right: the program's button 2
        {2, "100.000 200.000 0 0 -1 0 0 0"},  // middle: the program's button 3
        {4, "100.000 200.000 0 0 0 -1 0 0"},  // wheel up
        {5, "100.000 200.000 0 0 0 1 0 0"},   // wheel down
    };
    for (const Case& c : cases) {
        const size_t from = states().size();
        click(c.button);
        EXPECT_TRUE(states_show(from, {c.held, "100.000 200.000 0 0 0 0 0 0"}))
            << "button " << c.button;
    }

    move_to(639, 479);
    EXPECT_TRUE(states_show(0, {"639.000 479.000 0 0 0 0 0 0"}));
    EXPECT_TRUE(interrupt_shows("0 639 479"));
}

TEST_F(MouseWindow, HeldButtonsShowInTheInterruptAndInDragStates) {
    start(12, 640, 480);
    move_to(10, 10);
    ASSERT_TRUE(states_show(0, {"10.000 10.000 0 0 0 0 0 0"}));
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(interrupt_shows("1 10 10"));
    move_to(50, 60);
    EXPECT_TRUE(states_show(0, {"50.000 60.000 -1 0 0 0 0 0"}));
    xdotool({"mousedown", "3"});
    EXPECT_TRUE(interrupt_shows("3 50 60"));
    xdotool({"mouseup", "1"});
    xdotool({"mouseup", "3"});
    EXPECT_TRUE(interrupt_shows("0 50 60"));
}

TEST_F(MouseWindow, RelativeMotionArrivesAsMovement) {
    start(12, 640, 480);
    move_to(300, 300);
    ASSERT_TRUE(states_show(0, {"300.000 300.000 0 0 0 0 0 0"}));
    const size_t from = states().size();
    xdotool({"mousemove_relative", "--", "9", "0"});
    // Some state after the move carries movement to the right; the one after it none.
    std::string content;
    EXPECT_TRUE(wait_for_file(
        scratch_.path() + "/states",
        [&](const std::string& text) {
            std::istringstream lines(text.substr(std::min(from, text.size())));
            std::string line;
            while (std::getline(lines, line)) {
                float x, y;
                int l, r, m, w, mx, my;
                if (std::sscanf(line.c_str(), "%f %f %d %d %d %d %d %d", &x, &y, &l, &r, &m, &w,
                                &mx, &my) == 8 &&
                    mx > 0)
                    return true;
            }
            return false;
        },
        WAIT_MS, &content))
        << content.substr(std::min(from, content.size()));
}

TEST_F(MouseWindow, TheTextScreenGivesColumnsAndRowsThatRoundToTheCellUnderThePointer) {
    start(0, 640, 400);
    struct Case {
        int x, y;
        std::string state;
        std::string interrupt;
    };
    const Case cases[] = {
        {0, 0, "0.501 0.501 0 0 0 0 0 0", "0 0 0"},
        {8, 16, "1.500 1.500 0 0 0 0 0 0", "0 8 8"},
        {639, 399, "79.500 24.501 0 0 0 0 0 0", "0 632 192"},
        {320, 200, "40.501 12.501 0 0 0 0 0 0", "0 320 96"},
    };
    for (const Case& c : cases) {
        move_to(c.x, c.y);
        EXPECT_TRUE(states_show(0, {c.state})) << c.x << ", " << c.y;
        EXPECT_TRUE(interrupt_shows(c.interrupt)) << c.x << ", " << c.y;
    }
}

}  // namespace

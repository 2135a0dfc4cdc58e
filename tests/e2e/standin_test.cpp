// The stand-in program with the real window loop, started the way a player starts a
// program: its error boxes on an X display answered with real key presses, and its output
// without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/display/window.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/standin_program.h"
#include "tests/support/child_process.h"
#include "tests/support/scenario.h"
#include "tests/support/window_fixture.h"

// The stand-in as its own executable would run it: the whole runtime with the real window
// loop; the scenario's arguments are its command line.
SCENARIO(standin_program) {
    run_runtime_with(standin_main, window_event_loop, args);
}

namespace {

// Starts the stand-in in a child process with args as its command line.
std::vector<std::string> standin_arguments(const std::vector<std::string>& args = {}) {
    std::vector<std::string> all{"--scenario", "standin_program"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

constexpr char SELF[] = "/proc/self/exe";
constexpr int BOX_TIMEOUT_MS = 10000;
constexpr int EXIT_TIMEOUT_MS = 10000;
constexpr int32_t TEXT_FONT = 16;
constexpr int32_t BOTTOM_ROW = 25;

class StandInWindow : public WindowProgramTest {
protected:
    // Waits for the box whose caption is title and answers it with key.
    void answer(const std::string& title, const std::string& key) {
        const unsigned long box = client.wait_for_window(title, BOX_TIMEOUT_MS);
        ASSERT_NE(box, 0ul) << "no box titled " << title;
        EXPECT_EQ(client.title_of(box), title) << "the caption is exactly the error's";
        ASSERT_TRUE(client.press_key(box, key));
        EXPECT_TRUE(client.wait_for_no_window(title, BOX_TIMEOUT_MS)) << title << " stayed";
    }
};

TEST_F(StandInWindow, YesContinuesAfterEachErrorAndAKeyAtTheClosingPromptEndsWithExitCodeZero) {
    ChildProcess game(SELF, standin_arguments(), {server.display_env()});
    answer("Unhandled Error #9", "Return");  // Return is Yes
    answer("Unhandled Error #3", "Return");
    const unsigned long window = client.wait_for_window("Untitled", BOX_TIMEOUT_MS);
    ASSERT_NE(window, 0ul);
    ASSERT_TRUE(client.move_window(window, 0, 0));
    Screenshot shot;
    EXPECT_TRUE(wait_for_screenshot(
        server.display_name(), window,
        [](const Screenshot& taken) {
            const ScreenText text = read_screenshot(taken, TEXT_FONT);
            return text.rows == BOTTOM_ROW &&
                   text.row_text(BOTTOM_ROW).rfind("Press any key to continue", 0) == 0;
        },
        EXIT_TIMEOUT_MS, &shot))
        << "the closing prompt on the bottom row";
    EXPECT_TRUE(game.running()) << "the prompt waits for a key";
    ASSERT_TRUE(client.press_key(window, "space"));
    ChildResult result = game.wait(EXIT_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST_F(StandInWindow, NoEndsTheProcessAtOnceWithExitCodeZero) {
    ChildProcess game(SELF, standin_arguments(), {server.display_env()});
    answer("Unhandled Error #9", "Escape");  // Escape is No
    ChildResult result = game.wait(EXIT_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(client.window_titles().empty()) << "no second box";
}

TEST_F(StandInWindow, ACriticalErrorShowsItsBoxAndEndsTheProcess) {
    ChildProcess game(SELF, standin_arguments({"508"}), {server.display_env()});
    answer("Critical Error #8", "Return");
    ChildResult result = game.wait(EXIT_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(StandInConsole, WithoutADisplayTheBoxesGoToStandardErrorAndTheProgramRunsOn) {
    ChildProcess game(SELF, standin_arguments(), {"DISPLAY"});
    ChildResult result = game.wait(EXIT_TIMEOUT_MS);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(
        result.output.find("Unhandled Error #9\nLine:30\nSubscript out of range\nContinue?\n"),
        std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Unhandled Error #3\nLine:40\nRETURN without GOSUB\nContinue?\n"),
              std::string::npos)
        << result.output;
}

TEST(StandInConsole, AnErrorNumberOnTheCommandLineIsRaisedAtLineFive) {
    ChildProcess game(SELF, standin_arguments({"76"}), {"DISPLAY"});
    ChildResult result = game.wait(EXIT_TIMEOUT_MS);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("Unhandled Error #76\nLine:5\nPath not found\nContinue?\n"),
              std::string::npos)
        << result.output;
}

}  // namespace

// Driving an example executable's window through screenshots and XTest key presses.
#include "tests/examples/example_window.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/e2e/screenshot.h"

namespace {

// The cell size passed to read_screenshot when a shot is read as text.
constexpr int32_t SCREEN_FONT = 16;
constexpr int WINDOW_WAIT_MS = 20000;

}  // namespace

// The extra environment goes after the display variable; the child starts before the window is
// looked for, and when no window appears in time window_ stays 0 and require throws without a
// screen.
ExampleWindow::ExampleWindow(XvfbServer& server, XClient& client, const std::string& binary,
                             const std::string& name, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment)
    : server_(server), client_(client), name_(name) {
    std::vector<std::string> env{server.display_env()};
    env.insert(env.end(), environment.begin(), environment.end());
    program_ = std::make_unique<ChildProcess>(binary, args, env);
    window_ = wait_for_program_window(client, "Untitled", WINDOW_WAIT_MS);
    require(window_ != 0, "a window titled Untitled, moved onto the screen");
}

ScreenText ExampleWindow::read() {
    Screenshot shot;
    std::string error;
    // A failed screenshot gives an empty ScreenText, so predicates see no text rather than an
    // error.
    if (!take_screenshot(server_.display_name(), window_, &shot, &error)) return {};
    return read_screenshot(shot, SCREEN_FONT);
}

// Each polled screenshot is read as text before done sees it.
bool ExampleWindow::wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) {
    Screenshot shot;
    return wait_for_screenshot(
        server_.display_name(), window_,
        [&](const Screenshot& taken) { return done(read_screenshot(taken, SCREEN_FONT)); },
        timeout_ms, &shot);
}

// One key press per character through its keysym; the first refused press throws and the rest are
// not typed.
void ExampleWindow::type(const std::string& text) {
    for (const char c : text)
        require(client_.press_key(window_, keysym_of_character(c)),
                "pressing " + keysym_of_character(c));
}

// Rows are wrapped in bars so trailing blanks show in the message.
void ExampleWindow::require(bool ok, const std::string& what) {
    if (ok) return;
    std::string shown;
    const ScreenText screen = window_ != 0 ? read() : ScreenText{};
    for (int32_t row = 1; row <= screen.rows; ++row)
        shown += "|" + screen.row_text(row) + "|\n";
    throw std::runtime_error(name_ + " in its window failed: " + what + "\nscreen:\n" + shown);
}

void ExampleWindow::close() {
    client_.send_delete_window(window_);
}

// EXPECT rather than ASSERT, so the calling test goes on after a failure.
void ExampleWindow::expect_exit_code_zero(int wait_ms) {
    const ChildResult result = program_->wait(wait_ms);
    EXPECT_TRUE(result.exited) << "still running after " << wait_ms << " ms\n" << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

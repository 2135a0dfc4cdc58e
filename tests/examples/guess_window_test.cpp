// The guess executable in its real window on a private X server, played with real key
// presses and read back from screenshots; and closed while a line is being typed.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/e2e/screenshot.h"
#include "tests/examples/guess_script.h"
#include "tests/support/child_process.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int32_t SCREEN_FONT = 16;
constexpr int WINDOW_WAIT_MS = 20000;
constexpr int EXIT_WAIT_MS = 10000;

std::string keysym_of(char c) {
    switch (c) {
        case ' ':
            return "space";
        case '\r':
            return "Return";
        case '\b':
            return "BackSpace";
        default:
            return std::string(1, c);
    }
}

// The guess executable in its window, read through screenshots, typed at with XTest.
class GuessWindow : public GameScreen {
public:
    GuessWindow(XvfbServer& server, XClient& client) : server_(server), client_(client) {
        program_ = std::make_unique<ChildProcess>(GUESS_BINARY, std::vector<std::string>{},
                                                  std::vector<std::string>{server.display_env()});
        window_ = wait_for_program_window(client, "Untitled", WINDOW_WAIT_MS);
        require(window_ != 0, "a window titled Untitled, moved onto the screen");
    }

    ScreenText read() override {
        Screenshot shot;
        std::string error;
        if (!take_screenshot(server_.display_name(), window_, &shot, &error)) return {};
        return read_screenshot(shot, SCREEN_FONT);
    }
    bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) override {
        Screenshot shot;
        return wait_for_screenshot(
            server_.display_name(), window_,
            [&](const Screenshot& taken) { return done(read_screenshot(taken, SCREEN_FONT)); },
            timeout_ms, &shot);
    }
    void type(const std::string& text) override {
        for (const char c : text)
            require(client_.press_key(window_, keysym_of(c)), "pressing " + keysym_of(c));
    }
    void require(bool ok, const std::string& what) override {
        if (ok) return;
        std::string shown;
        const ScreenText screen = window_ != 0 ? read() : ScreenText{};
        for (int32_t row = 1; row <= screen.rows; ++row)
            shown += "|" + screen.row_text(row) + "|\n";
        throw std::runtime_error("guess in its window failed: " + what + "\nscreen:\n" + shown);
    }
    void check_screen(const std::string&) override {}

    void close() { client_.send_delete_window(window_); }
    void expect_exit_code_zero() {
        const ChildResult result = program_->wait(EXIT_WAIT_MS);
        EXPECT_TRUE(result.exited) << "still running after " << EXIT_WAIT_MS << " ms\n"
                                   << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

private:
    XvfbServer& server_;
    XClient& client_;
    std::unique_ptr<ChildProcess> program_;
    unsigned long window_ = 0;
};

using GuessInWindow = WindowProgramTest;

TEST_F(GuessInWindow, PlayedWithRealKeysFromTheSeedToTheClosingPrompt) {
    GuessWindow window(server, client);
    GuessPlayer guess(window);
    guess.seed("1234");
    const int32_t tries = guess.find_the_number();
    EXPECT_GE(tries, 1);
    guess.give_name("ada");
    guess.player().expect_closing_prompt();
    guess.player().press_a_key();
    window.expect_exit_code_zero();
}

TEST_F(GuessInWindow, ClosingTheWindowWhileALineIsTypedEndsTheProcess) {
    GuessWindow window(server, client);
    GuessPlayer guess(window);
    guess.seed("99");
    guess.expect_guess_prompt(1);
    window.type("4");
    window.close();
    window.expect_exit_code_zero();
}

}  // namespace

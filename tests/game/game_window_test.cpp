// Gravewick in its real window under a private X server, played to each of its four
// endings with real key presses, the screen read back from screenshots of the window.
// The screens compare with the same golden files as the headless scenarios.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/screen/fonts.h"
#include "runtime/screen/screen.h"
#include "tests/e2e/screenshot.h"
#include "tests/game/game_script.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int32_t GAME_FONT = 16;
constexpr int EXIT_WAIT_MS = 10000;
// The time-out runs its ten minutes on a clock thirty times as fast as the real one.
constexpr char FAKETIME_LIBRARY[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
constexpr char FAST_CLOCK[] = "FAKETIME=+0 x30";
// Ten minutes at that speed, with room to spare on a busy machine.
constexpr int TIME_OUT_WAIT_MS = 60000;

// The keysym of the key that types character c.
std::string keysym_of(char c) {
    switch (c) {
        case ' ':
            return "space";
        case '\r':
            return "Return";
        case '\b':
            return "BackSpace";
        default:
            return std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
}

// The gravewick executable in a window on a private X server, read through screenshots
// and typed at with real key presses.
class WindowGame : public GameScreen {
public:
    WindowGame(XvfbServer& server, XClient& client, const std::vector<std::string>& extra_env)
        : server_(server), client_(client) {
        std::vector<std::string> env{server.display_env()};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        game_ = std::make_unique<ChildProcess>(GRAVEWICK_BINARY, std::vector<std::string>{}, env);
        window_ = client.wait_for_window("Untitled", GAME_WAIT_MS);
        require(window_ != 0, "a window titled Untitled");
        // Without a window manager the window starts partly off the screen, which a dump
        // of it cannot take.
        require(client.move_window(window_, 0, 0), "the window moved onto the screen");
    }

    ScreenText read() override {
        Screenshot shot;
        std::string error;
        if (!take_screenshot(server_.display_name(), window_, &shot, &error)) return {};
        return read_screenshot(shot, GAME_FONT);
    }

    bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) override {
        Screenshot shot;
        return wait_for_screenshot(
            server_.display_name(), window_,
            [&](const Screenshot& taken) { return done(read_screenshot(taken, GAME_FONT)); },
            timeout_ms, &shot);
    }

    void type(const std::string& text) override {
        for (const char c : text)
            require(client_.press_key(window_, keysym_of(c)), "typing " + keysym_of(c));
    }

    void require(bool ok, const std::string& what) override {
        if (ok) return;
        std::string shown;
        const ScreenText screen = window_ != 0 ? read() : ScreenText{};
        for (int32_t row = 1; row <= screen.rows; ++row)
            shown += "|" + screen.row_text(row) + "|\n";
        throw std::runtime_error("the game in its window failed: " + what + "\nscreen:\n" + shown);
    }

    // The client area's size.
    void size(int* width, int* height) { client_.client_size(window_, width, height); }

    // Expects the process to end with exit code 0.
    void expect_exit_code_zero() {
        const ChildResult result = game_->wait(EXIT_WAIT_MS);
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

private:
    XvfbServer& server_;
    XClient& client_;
    std::unique_ptr<ChildProcess> game_;
    unsigned long window_ = 0;
};

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << "Xvfb did not start";
        ASSERT_TRUE(client.ok());
        // The screen reader matches cells against the built-in glyphs.
        font_metrics_init();
        palettes_init();
    }

    XvfbServer server;
    XClient client{server.display_name()};
};

TEST_F(GameWindow, QuittingAtThePromptKeepsTheMainScreenUntilAKey) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.expect_row(3, "It is the first week since the infection took over.");
    expect_golden(game.read(), "game/data/introduction.txt");
    int width = 0;
    int height = 0;
    game.size(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    player.press_a_key();
    player.expect_prompt(1, "after the introduction");
    player.command(1, "Q");
    player.expect_closing_prompt();
    EXPECT_EQ(game.read().row_text(TITLE_ROW).find("Gravewick"), 30u);
    player.press_a_key();
    game.expect_exit_code_zero();
}

TEST_F(GameWindow, TheAxeEndingAfterTheWalkToTheBedroom) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.start();
    player.walk_to_room_9();
    player.command(9, "USE AXE");
    player.expect_row(1, "You can't...you don't want to sicken yourself");
    player.press_a_key();
    player.expect_row(1, "Holding back the tears, you raise the axe,");
    expect_golden(player.pause_briefly(), "game/data/axe_ending.txt");
    player.press_a_key();
    player.expect_closing_prompt();
    expect_golden(game.read(), "game/data/axe_ending_closing.txt");
    player.press_a_key();
    game.expect_exit_code_zero();
}

TEST_F(GameWindow, TheMercyEndingAfterTheWalkToTheBedroom) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.start();
    player.walk_to_room_9();
    player.command(9, "LET HER LIVE");
    player.expect_closing_prompt();
    expect_golden(game.read(), "game/data/mercy_ending.txt");
    player.press_a_key();
    game.expect_exit_code_zero();
}

TEST_F(GameWindow, TheTimeOutWhenTheTenMinutesRunOutAtThePrompt) {
    WindowGame game(server, client,
                    {std::string("LD_PRELOAD=") + FAKETIME_LIBRARY, FAST_CLOCK,
                     // The sanitizers' runtime would otherwise insist on coming first.
                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"});
    GamePlayer player(game);
    player.start();
    game.require(game.wait_for(
                     [](const ScreenText& screen) {
                         return screen.row_text(CLOSING_ROW).starts_with(CLOSING_PROMPT);
                     },
                     TIME_OUT_WAIT_MS),
                 "the time-out's closing prompt");
    expect_golden(game.read(), "game/data/time_out.txt");
    player.press_a_key();
    game.expect_exit_code_zero();
}

}  // namespace

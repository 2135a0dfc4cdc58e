// Gravewick in its real window under a private X server, played to each of its four
// endings with real key presses, the screen read back from screenshots of the window.
// The screens compare with the same golden files as the headless scenarios.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_script.h"
#include "tests/game/window_game.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int EXIT_WAIT_MS = 10000;
// The time-out runs its ten minutes on a clock thirty times as fast as the real one.
constexpr int FAST_CLOCK_FACTOR = 30;
// Ten minutes at that speed, with room to spare on a busy machine.
constexpr int TIME_OUT_WAIT_MS = 60000;

using GameWindow = GameWindowTest;

TEST_F(GameWindow, QuittingAtThePromptKeepsTheMainScreenUntilAKey) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.expect_row(3, "It is the first week since the infection took over.");
    game.check_screen("introduction");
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
    game.expect_exit_code_zero(EXIT_WAIT_MS);
}

TEST_F(GameWindow, TheAxeEndingAfterTheWalkToTheBedroom) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    play_the_axe_ending(player);
    game.expect_exit_code_zero(EXIT_WAIT_MS);
}

TEST_F(GameWindow, TheMercyEndingAfterTheWalkToTheBedroom) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    play_the_mercy_ending(player);
    game.expect_exit_code_zero(EXIT_WAIT_MS);
}

TEST_F(GameWindow, TheTimeOutWhenTheTenMinutesRunOutAtThePrompt) {
    WindowGame game(server, client, faster_clock_environment(FAST_CLOCK_FACTOR));
    GamePlayer player(game);
    player.start();
    game.require(game.wait_for(
                     [](const ScreenText& screen) {
                         return screen.row_text(CLOSING_ROW).starts_with(CLOSING_PROMPT);
                     },
                     TIME_OUT_WAIT_MS),
                 "the time-out's closing prompt");
    game.check_screen("time_out");
    player.press_a_key();
    game.expect_exit_code_zero(EXIT_WAIT_MS);
}

}  // namespace

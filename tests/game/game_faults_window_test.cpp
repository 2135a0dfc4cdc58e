// The game under abuse in its real window: the gravewick executable closed at every kind
// of moment, paused and resumed a thousand times, flooded with keys, and started with
// arguments the window library would act on. Whatever happens, the process ends with exit
// code 0 and never hangs: a close must end it within two seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/game_faults.h"
#include "tests/game/game_script.h"
#include "tests/game/window_game.h"
#include "tests/support/xvfb.h"

namespace {

using GameFaultsInWindow = GameWindowTest;

TEST_F(GameFaultsInWindow, ClosingTheWindowEndsTheGameWithinTwoSecondsWhereverItIs) {
    for (const PlayedMoment& moment : PLAYED_MOMENTS) {
        SCOPED_TRACE(moment.name);
        WindowGame game(server, client, {});
        GamePlayer player(game);
        moment.reach(player);
        game.close();
        game.expect_exit_code_zero(CLOSE_LIMIT_MS);
    }
}

TEST_F(GameFaultsInWindow, ClosingTheWindowWhileSuspendedEndsTheGame) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.start();
    game.press("Pause");
    player.pause_briefly();
    game.close();
    game.expect_exit_code_zero(CLOSE_LIMIT_MS);
}

TEST_F(GameFaultsInWindow, ClosingTheWindowWhileAnErrorBoxIsShownEndsTheGame) {
    WindowGame game(server, client, {}, {missing_handover_file()});
    ASSERT_NE(client.wait_for_window("Unhandled Error #53", GAME_WAIT_MS), 0ul);
    game.close();
    game.expect_exit_code_zero(CLOSE_LIMIT_MS);
}

// How long the move after a thousand pauses may take to show.
constexpr int RELEASES_DRAINED_MS = 40000;

TEST_F(GameFaultsInWindow, PauseAndResumeAThousandTimesLeavesTheGamePlayable) {
    // The releases of the resuming keys wait in the key-hit queue, one pass of the typing
    // loop each; on a clock ten times as fast they are through in seconds.
    WindowGame game(server, client, faster_clock_environment(10));
    GamePlayer player(game);
    player.start();
    std::vector<std::string> keys;
    for (int n = 0; n < PAUSES; ++n) {
        keys.push_back("Pause");
        keys.push_back("a");
    }
    game.send_keys(keys);
    EXPECT_TRUE(typed_text(player.pause_briefly(), 1).empty())
        << "no key that resumed the game reached the prompt";
    game.type("e\r");
    // The move waits behind those releases, and a loaded machine slows the passes that
    // drain them; the countdown, a minute at this speed, leaves room for a longer wait.
    player.expect_prompt(2, "a move after a thousand pauses", RELEASES_DRAINED_MS);
    game.close();
    game.expect_exit_code_zero(CLOSE_LIMIT_MS);
}

TEST_F(GameFaultsInWindow, AFloodOfKeysComesThroughInOrder) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.start();
    std::string flood = "x";
    for (int n = 0; n < 40; ++n)
        flood += "y\b";
    flood += "z";
    game.type(flood);
    EXPECT_TRUE(game.wait_for(
        [](const ScreenText& screen) { return typed_text(screen, 1) == "XZ"; }, GAME_WAIT_MS));
    game.close();
    game.expect_exit_code_zero(CLOSE_LIMIT_MS);
}

TEST_F(GameFaultsInWindow, ArgumentsTheWindowLibraryWouldActOnAreTheProgramsAlone) {
    std::vector<std::string> arguments{"-display", "nosuch:0", "-geometry", "1x1+5+5",
                                       "-iconic",  "-sync",    "-gldebug",  "-direct"};
    for (int n = 0; n < 300; ++n)
        arguments.push_back("argument" + std::to_string(n));
    arguments.push_back(std::string(100000, 'A'));
    WindowGame game(server, client, {}, arguments);
    GamePlayer player(game);
    player.expect_row(3, "It is the first week");
    int width = 0;
    int height = 0;
    game.size(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    game.close();
    game.expect_exit_code_zero(CLOSE_LIMIT_MS);
}

}  // namespace

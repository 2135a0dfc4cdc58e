// gravewick.exe under Wine in a private X server: the Windows build plays the same
// screens as the Linux one, answers its error box from the keyboard and ends with exit
// code 0 on a close request. Each test starts the executable afresh and ends the Wine
// server of its prefix afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_faults.h"
#include "tests/game/game_script.h"
#include "tests/game/window_game.h"
#include "tests/windows/wine_game.h"

namespace {

constexpr int EXIT_WAIT_MS = 10000;

class WineGameTest : public GameWindowTest {
protected:
    void SetUp() override {
        if (windows_executable().empty()) {
            GTEST_SKIP() << "GRAVEWICK_WINDOWS_EXE is not set: tools/test_windows.sh runs these";
        }
        GameWindowTest::SetUp();
    }
};

void expect_exit_code_zero(WineGame& game) {
    const ChildResult result = game.finish(EXIT_WAIT_MS);
    EXPECT_TRUE(result.exited) << "still running after " << EXIT_WAIT_MS << " ms\n"
                               << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST_F(WineGameTest, PlaysTheIntroductionTheMainScreenAndACommandToTheQuitEnding) {
    WineGame game(server, client);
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
    const ScreenText room_1 = game.read();
    EXPECT_EQ(room_1.row_text(TITLE_ROW).find("Gravewick"), 30u);
    EXPECT_EQ(compass_letters(room_1), "E");
    player.command(1, "east");
    player.expect_prompt(2, "after EAST");
    EXPECT_EQ(compass_letters(game.read()), "WS");
    player.command(2, "q");
    player.expect_closing_prompt();
    player.press_a_key();
    expect_exit_code_zero(game);
}

TEST_F(WineGameTest, TheMercyEndingAfterTheWalkToTheBedroom) {
    WineGame game(server, client);
    GamePlayer player(game);
    play_the_mercy_ending(player);
    expect_exit_code_zero(game);
}

TEST_F(WineGameTest, TheErrorBoxAnsweredYesWithEnterLetsTheGameGoOn) {
    WineGame game(server, client, {missing_handover_file()});
    // Yes is the box's default button.
    ASSERT_TRUE(game.answer_box("Unhandled Error #53", "Return"));
    GamePlayer player(game);
    player.expect_row(3, "It is the first week since the infection took over.");
    game.close();
    expect_exit_code_zero(game);
}

TEST_F(WineGameTest, TheErrorBoxAnsweredWithEscapeEndsTheGame) {
    // Wine answers Escape on a Yes/No box with Cancel, which the backend takes as No.
    WineGame game(server, client, {missing_handover_file()});
    ASSERT_TRUE(game.answer_box("Unhandled Error #53", "Escape"));
    expect_exit_code_zero(game);
}

TEST_F(WineGameTest, ACloseRequestAtThePromptEndsTheGameWithExitCodeZero) {
    WineGame game(server, client);
    GamePlayer player(game);
    player.start();
    game.close();
    expect_exit_code_zero(game);
}

TEST_F(WineGameTest, CtrlBreakAtThePromptEndsTheGameWithExitCodeZero) {
    WineGame game(server, client);
    GamePlayer player(game);
    player.start();
    ASSERT_TRUE(client.press_chord(game.frame(), {"Control_L"}, "Pause"));
    expect_exit_code_zero(game);
}

}  // namespace

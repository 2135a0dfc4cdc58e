// Gravewick played in the headless driver: the real game on the real runtime, with keys
// typed through the window's entry points, the screen read back from the composed frames,
// and the clocks moved where time matters. Each scenario plays one stretch of the game in
// a process of its own and saves the screens it passes for the golden files in data/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "tests/e2e/headless_driver.h"
#include "tests/game/game_script.h"
#include "tests/game/headless_game.h"
#include "tests/support/scenario.h"

namespace {

constexpr int32_t GLUT_KEY_F1 = 1;
constexpr int32_t GLUT_KEY_UP = 101;
constexpr int64_t MINUTE_MS = 60000;

// ---------------------------------------------------------------------------------------
// The countdown, on a clock that moves only when the script moves it
// ---------------------------------------------------------------------------------------

void read_the_countdown(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.expect_row(3, "It is the first week since the infection took over.");
    game.save_screen("introduction");
    clock_seam_freeze();
    // Time spent reading the introduction does not count.
    session.shift_clock_ms(5 * MINUTE_MS);
    player.press_a_key();
    // Each move of the clock lets the typing loop run one more pass.
    const struct {
        int64_t shift_ms;
        const char* shown;
    } readings[] = {
        {0, "  10: 0.000"},
        {300, "   9:59.700"},
        {414200, "   3: 5.500"},  // 185.5 seconds left
        {125800, "   0:59.700"},  // the minutes are never one too many
    };
    for (const auto& reading : readings) {
        session.shift_clock_ms(reading.shift_ms);
        session.require(session.wait_for_screen([&](const ScreenText& screen) {
            return countdown_text(screen) == reading.shown;
        }),
                        std::string("the countdown reading \"") + reading.shown + "\"");
        scenario_say(std::string("countdown |") + reading.shown + "|");
    }
    game.save_screen("main_room_1", true);
    // The last 59.7 seconds and one millisecond more: the time-out shows at the next pass of
    // the typing loop. Exactly on the deadline the time left is the difference of two sums
    // rounded apart, a hair above zero at some times of day, and the game (rightly) waits on.
    session.shift_clock_ms(59701);
    player.expect_row(1, "You can't leave your wife in her state.");
    player.expect_closing_prompt();
    game.save_screen("time_out");
    player.press_a_key();
    game.expect_the_end("the key at the closing prompt did not end the game");
}

SCENARIO(game_countdown) {
    run_headless(game_main, read_the_countdown);
}

TEST(GameHeadless, TheCountdownStartsAtTheIntroductionsKeyAndTheTimeOutEndsTheGame) {
    expect_game_scenario("game_countdown",
                         {"countdown |  10: 0.000|", "countdown |   9:59.700|",
                          "countdown |   3: 5.500|", "countdown |   0:59.700|"},
                         {"introduction", "main_room_1", "time_out"});
}

// ---------------------------------------------------------------------------------------
// Typing a command
// ---------------------------------------------------------------------------------------

void type_commands(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.expect_row(3, "It is the first week since the infection took over.");
    // The first key starts the game; the rest wait in the keyboard until the command
    // reader empties it.
    session.type("xyz");
    player.expect_prompt(1, "after keys typed at the introduction");
    session.require(typed_text(player.pause_briefly(), 1).empty(),
                    "keys of the introduction discarded");

    // Backspace on nothing, digits, punctuation and cursor keys change nothing.
    session.type("\b19.,-");
    session.special_key(GLUT_KEY_F1, KeyDirection::PRESSED);
    session.special_key(GLUT_KEY_F1, KeyDirection::RELEASED);
    session.special_key(GLUT_KEY_UP, KeyDirection::PRESSED);
    session.special_key(GLUT_KEY_UP, KeyDirection::RELEASED);
    player.type_at_prompt(1, "look");
    session.type("\b");
    player.expect_typed(1, "LOO");
    scenario_say("typed |" + typed_text(game.read(), 1) + "|");
    game.save_screen("typing");
    // LOOK matches no command: the main screen comes again.
    session.type("k\r");
    player.expect_prompt(1, "after LOOK");

    // Spaces around a command go; two spaces inside it stay.
    player.command(1, "  e  ");
    player.expect_prompt(2, "after E with spaces around it");
    player.command(2, "go  south");
    player.expect_prompt(2, "after GO, two spaces and SOUTH");
    player.command(2, "go south");
    player.expect_prompt(3, "after GO SOUTH");

    player.command(3, "q");
    player.expect_closing_prompt();
    session.require(game.read().row_text(TITLE_ROW).find("Gravewick") == 30,
                    "the main screen kept behind the closing prompt");
    game.save_screen("quit");
    player.press_a_key();
    game.expect_the_end("the key at the closing prompt did not end the game");
}

SCENARIO(game_typing) {
    run_headless(game_main, type_commands);
}

TEST(GameHeadless, TypingTakesLettersAndSpacesUpperCasedAndCommandsAreTrimmed) {
    expect_game_scenario("game_typing", {"typed |LOO|"}, {"typing", "quit"});
}

// ---------------------------------------------------------------------------------------
// Rooms, moves and the command screens
// ---------------------------------------------------------------------------------------

void visit_the_screens(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.start();
    session.require(compass_letters(game.read()) == "E", "room 1 leads east only");
    player.command(1, "N");
    player.expect_prompt(1, "after N, which room 1 does not have");
    player.command(1, "E");
    player.expect_prompt(2, "after E");
    session.require(compass_letters(game.read()) == "WS", "room 2 leads west and south");
    game.save_screen("main_room_2");

    for (const char* inventory : {"I", "ITEMS"}) {
        player.command(2, inventory);
        player.expect_row(1, "INVENTORY...");
        game.save_screen("inventory");
        player.press_a_key();
        player.expect_prompt(2, std::string("after the inventory of ") + inventory);
    }

    player.command(2, "HELP");
    player.expect_row(1, "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...");
    game.save_screen("help");
    player.press_a_key();
    session.require(player.pause_briefly().row_text(1).starts_with("HERE ARE SOME"),
                    "the help screen waits for a second key");
    player.press_a_key();
    player.expect_prompt(2, "after the help screen's second key");

    // The final choices and the wife exist only in room 9.
    for (const char* nothing : {"EXAMINE ZOMBIE", "LET HER LIVE", "TAKE AXE", "DRINK", "UNLOCK"}) {
        player.command(2, nothing);
        player.expect_prompt(2, std::string("after ") + nothing);
    }

    player.command(2, "EXAMINE AXE");
    player.expect_row(1, "An axe you had bought for chopping wood.");
    game.save_screen("axe_screen");
    player.press_a_key();
    player.expect_prompt(2, "after examining the axe");

    player.command(2, "USE AXE");
    player.expect_row(1, "You can't...you don't want to sicken yourself");
    game.save_screen("refusal");
    player.press_a_key();
    player.expect_prompt(2, "after the refusal outside room 9");

    player.command(2, "W");
    player.expect_prompt(1, "after W from room 2");
    player.walk_to_room_9();
    session.require(compass_letters(game.read()) == "S", "room 9 leads south only");
    game.save_screen("main_room_9");
    player.command(9, "EXAMINE ZOMBIE");
    player.expect_row(1, "She was your Wife.");
    game.save_screen("zombie");
    player.press_a_key();
    player.expect_prompt(9, "after examining her");
    scenario_say("every screen visited");
    game.close_window();
}

SCENARIO(game_screens) {
    run_headless(game_main, visit_the_screens);
}

TEST(GameHeadless, MovesFollowTheCorridorAndEachCommandScreenWaitsForItsKeys) {
    expect_game_scenario(
        "game_screens", {"every screen visited"},
        {"main_room_2", "inventory", "help", "axe_screen", "refusal", "main_room_9", "zombie"});
}

// ---------------------------------------------------------------------------------------
// The endings
// ---------------------------------------------------------------------------------------

void choose_the_axe(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    play_the_axe_ending(player);
    game.expect_the_end("the third key did not end the game");
}

SCENARIO(game_axe_ending) {
    run_headless(game_main, choose_the_axe);
}

TEST(GameHeadless, TheAxeEndingTakesThreeKeysAndEndsWithExitCodeZero) {
    expect_game_scenario("game_axe_ending", {}, {"axe_ending", "axe_ending_closing"});
}

void let_her_live(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    play_the_mercy_ending(player);
    game.expect_the_end("the key at the closing prompt did not end the game");
}

SCENARIO(game_mercy_ending) {
    run_headless(game_main, let_her_live);
}

TEST(GameHeadless, TheMercyEndingsWaitEndsAtOnceOnTheTypedLettersAndOneKeyEndsTheGame) {
    expect_game_scenario("game_mercy_ending", {}, {"mercy_ending"});
}

// The time runs out in the help screen; the time-out shows only back at the prompt, and
// closing the window at the closing prompt ends the game.
void run_out_of_time_in_the_help(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.start();
    player.command(1, "HELP");
    player.expect_row(1, "HERE ARE SOME BASIC COMMANDS");
    session.shift_clock_ms(11 * MINUTE_MS);
    session.require(player.pause_briefly().row_text(1).starts_with("HERE ARE SOME"),
                    "the help screen stays after the time ran out");
    player.press_a_key();
    player.press_a_key();
    player.expect_row(1, "You can't leave your wife in her state.");
    player.expect_closing_prompt();
    scenario_say("time-out at the prompt");
    game.close_window();
}

SCENARIO(game_time_out_in_help) {
    run_headless(game_main, run_out_of_time_in_the_help);
}

TEST(GameHeadless, TheTimeOutIsFoundOnlyAtThePromptAndClosingTheWindowEndsTheGame) {
    expect_game_scenario("game_time_out_in_help", {"time-out at the prompt"}, {});
}

// Started a minute before midnight: the time of day starts again at 0, the time left grows
// by a day, and the game goes on.
void play_across_midnight(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.start();
    session.shift_clock_ms(2 * MINUTE_MS);
    session.require(session.wait_for_screen([](const ScreenText& screen) {
        return countdown_text(screen).find("%14") != std::string::npos;
    }),
                    "a day more on the countdown after midnight");
    scenario_say("after midnight |" + countdown_text(game.read()) + "|");
    session.shift_clock_ms(11 * MINUTE_MS);
    player.command(1, "E");
    player.expect_prompt(2, "a move eleven minutes after midnight");
    scenario_say("still playing");
    player.command(2, "QUIT");
    player.expect_closing_prompt();
    player.press_a_key();
    game.expect_the_end("the key at the closing prompt did not end the game");
}

SCENARIO(game_across_midnight) {
    scenario_start_at(23, 59, 0);
    run_headless(game_main, play_across_midnight);
}

TEST(GameHeadless, ARunAcrossMidnightDoesNotEndTheGame) {
    expect_game_scenario("game_across_midnight", {"still playing"}, {});
}

}  // namespace

// The guess example in the headless driver: played to the end, and ended by Break and by a
// window close while a line is being typed, with Pause holding the line meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "examples/guess/guess.h"
#include "runtime/input/keyboard.h"
#include "tests/examples/guess_script.h"
#include "tests/game/headless_game.h"
#include "tests/support/scenario.h"

namespace {

// Runs the scenario in a process of its own; when said is given, that text must appear in the
// output, showing the script reached the point where it was said.
void expect_ended_with_zero(const std::string& scenario, const std::string& said = {}) {
    const ChildResult result = run_scenario(scenario);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    if (!said.empty()) {
        EXPECT_NE(result.output.find(said), std::string::npos) << result.output;
    }
}

// The count find_the_number returns must appear in the Right! row as "and you needed N tries.".
void play_to_the_end(HeadlessSession& session) {
    HeadlessGame game(session);
    GuessPlayer guess(game);
    guess.seed("1234");
    const int32_t tries = guess.find_the_number();
    const ScreenText screen = game.read();
    const std::string right = screen.row_text(last_row_starting(screen, "Right!"));
    session.require(
        right.find("and you needed " + std::to_string(tries) + " tries.") != std::string::npos,
        "the tries counted");
    guess.give_name("Ada");
    guess.player().expect_closing_prompt();
    // Said before the final key, so the test can tell the script got this far even though the
    // program ends right after.
    scenario_say("found in " + std::to_string(tries));
    guess.player().press_a_key();
    game.expect_the_end("the key at the closing prompt did not end the program");
}

SCENARIO(guess_played) {
    run_headless(guess_main, play_to_the_end);
}

TEST(GuessHeadless, PlayedFromTheSeedToTheClosingPrompt) {
    expect_ended_with_zero("guess_played", "found in ");
}

// Break, pressed and released through the keyboard hook while "12" sits unfinished in the guess
// line, must end the program with exit code 0.
void break_while_typing(HeadlessSession& session) {
    HeadlessGame game(session);
    GuessPlayer guess(game);
    guess.seed("77");
    guess.expect_guess_prompt(1);
    session.type("12");
    session.hooked_key(KEY_BREAK, KeyDirection::PRESSED);
    session.hooked_key(KEY_BREAK, KeyDirection::RELEASED);
    game.expect_the_end("Break while a guess was typed did not end the program");
}

SCENARIO(guess_break_while_typing) {
    run_headless(guess_main, break_while_typing);
}

TEST(GuessHeadless, BreakWhileALineIsTypedEndsTheProcess) {
    expect_ended_with_zero("guess_break_while_typing");
}

// After Pause, the 9 only lets the program go on: the guess row must still show the prompt
// followed by a blank, and the next key, 4, must land first in the line.
void pause_then_close_while_typing(HeadlessSession& session) {
    HeadlessGame game(session);
    GuessPlayer guess(game);
    guess.seed("5");
    guess.expect_guess_prompt(1);
    session.hooked_key(KEY_PAUSE, KeyDirection::PRESSED);
    session.hooked_key(KEY_PAUSE, KeyDirection::RELEASED);
    // While the program is held, a key only lets it go on: the line does not get it.
    session.type("9");
    const ScreenText held = guess.player().pause_briefly();
    session.require(held.row_text(last_row_starting(held, GUESS_PROMPT))
                        .starts_with(std::string(GUESS_PROMPT) + "  "),
                    "the key that ended the pause left out of the line");
    session.type("4");
    session.require(game.wait_for(
                        [](const ScreenText& screen) {
                            return screen.row_text(last_row_starting(screen, GUESS_PROMPT))
                                .starts_with(std::string(GUESS_PROMPT) + "4 ");
                        },
                        HEADLESS_WAIT_MS),
                    "typing goes on after the pause");
    // The window closes with "4" still unsent in the line, and the program must end with exit code
    // 0.
    game.close_window();
    game.expect_the_end("closing the window while a guess was typed did not end the program");
}

SCENARIO(guess_pause_then_close_while_typing) {
    run_headless(guess_main, pause_then_close_while_typing);
}

TEST(GuessHeadless, PauseHoldsTheLineAndClosingTheWindowEndsTheProcess) {
    expect_ended_with_zero("guess_pause_then_close_while_typing");
}

}  // namespace

// The guess executable in its real window on a private X server, played with real key
// presses and read back from screenshots; and closed while a line is being typed.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/examples/example_window.h"
#include "tests/examples/guess_script.h"
#include "tests/support/window_fixture.h"

namespace {

using GuessInWindow = WindowProgramTest;

TEST_F(GuessInWindow, PlayedWithRealKeysFromTheSeedToTheClosingPrompt) {
    ExampleWindow window(server, client, GUESS_BINARY, "guess");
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
    ExampleWindow window(server, client, GUESS_BINARY, "guess");
    GuessPlayer guess(window);
    guess.seed("99");
    guess.expect_guess_prompt(1);
    window.type("4");
    window.close();
    window.expect_exit_code_zero();
}

}  // namespace

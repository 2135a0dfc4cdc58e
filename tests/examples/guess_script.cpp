/*
 * Plays the guess game through a GameScreen by typing keys and waiting until the screen text
 * matches a predicate, failing through require after GUESS_WAIT_MS. The game's progress is read by
 * counting rows: the number of "Your guess? " rows and of "Higher.", "Lower." and "Right!" rows on
 * screen tells which turn it is on. find_the_number searches 1 to 100 by halving and calls
 * expect_guess_prompt before each turn. A test calls seed, then find_the_number, then give_name,
 * because each waits for the prompt the one before leads to.
 */
#include "tests/examples/guess_script.h"

#include <string>

namespace {

constexpr int GUESS_WAIT_MS = 20000;
constexpr int32_t RANGE_LOW = 1;
constexpr int32_t RANGE_HIGH = 100;

// Counts matching rows anywhere on the screen, so earlier prompts and answers still on screen are
// counted too.
int32_t rows_starting(const ScreenText& screen, const std::string& prefix) {
    int32_t count = 0;
    for (int32_t row = 1; row <= screen.rows; ++row)
        count += screen.row_text(row).starts_with(prefix) ? 1 : 0;
    return count;
}

// The answers the game has given so far.
int32_t answers(const ScreenText& screen) {
    return rows_starting(screen, "Higher.") + rows_starting(screen, "Lower.") +
           rows_starting(screen, "Right!");
}

// Drops trailing spaces only, so "Your guess? 50   " becomes "Your guess? 50"; a row of blanks
// becomes empty.
std::string trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

// Scans from the bottom, so the newest matching row wins; rows are numbered from 1, which leaves 0
// free to mean none.
int32_t last_row_starting(const ScreenText& screen, const std::string& prefix) {
    for (int32_t row = screen.rows; row >= 1; --row) {
        if (screen.row_text(row).starts_with(prefix)) return row;
    }
    return 0;
}

void GuessPlayer::seed(const std::string& seed) {
    player_.expect_row(4, SEED_PROMPT);
    screen_.type(seed + "\r");
}

void GuessPlayer::expect_guess_prompt(int32_t guess) {
    screen_.require(screen_.wait_for(
                        [guess](const ScreenText& screen) {
                            // Turn n is the one with exactly n prompts and n - 1 answers on
                            // screen; for turn 3 that is 3 prompts and 2 answers, which tells it
                            // apart from the earlier prompts still showing.
                            return rows_starting(screen, GUESS_PROMPT) == guess &&
                                   answers(screen) == guess - 1;
                        },
                        GUESS_WAIT_MS),
                    "guess prompt " + std::to_string(guess));
}

int32_t GuessPlayer::find_the_number() {
    int32_t low = RANGE_LOW;
    int32_t high = RANGE_HIGH;
    // Seven turns are enough to find any of the 100 numbers, because halving the range seven times
    // covers 128 numbers.
    for (int32_t guess = 1; guess <= 7; ++guess) {
        expect_guess_prompt(guess);
        // The midpoint rounds down: the first turn tries (1 + 100) / 2 = 50, and after "Higher."
        // the next tries (51 + 100) / 2 = 75.
        const int32_t tried = (low + high) / 2;
        if (guess == 1) {
            // A slip of the finger put right: 57, then x (taken back by the line), then
            // Backspace and 0.
            screen_.type("57x\b0");
            // Enter is typed only once the newest prompt row shows exactly 50, so the correction
            // is checked before it is sent.
            screen_.require(screen_.wait_for(
                                [](const ScreenText& screen) {
                                    const int32_t row = last_row_starting(screen, GUESS_PROMPT);
                                    return row != 0 &&
                                           trimmed(screen.row_text(row)) == "Your guess? 50";
                                },
                                GUESS_WAIT_MS),
                            "the first guess corrected to 50");
            screen_.type("\r");
        } else {
            screen_.type(std::to_string(tried) + "\r");
        }
        std::string answer;
        screen_.require(screen_.wait_for(
                            [guess, &answer](const ScreenText& screen) {
                                // Each older answer stays above the newer ones, so the word whose
                                // last row is lowest is this turn's answer.
                                if (answers(screen) != guess) return false;
                                int32_t row = 0;
                                for (const char* word : {"Higher.", "Lower.", "Right!"}) {
                                    const int32_t at = last_row_starting(screen, word);
                                    if (at > row) {
                                        row = at;
                                        answer = word;
                                    }
                                }
                                return true;
                            },
                            GUESS_WAIT_MS),
                        "an answer to guess " + std::to_string(guess));
        if (answer == "Right!") return guess;
        if (answer == "Higher.") low = tried + 1;
        if (answer == "Lower.") high = tried - 1;
    }
    screen_.require(false, "the number found within seven guesses");
    return 0;
}

void GuessPlayer::give_name(const std::string& name) {
    // The wait succeeds once the name prompt shows on any row.
    screen_.require(
        screen_.wait_for(
            [](const ScreenText& screen) { return last_row_starting(screen, NAME_PROMPT) != 0; },
            GUESS_WAIT_MS),
        "the name prompt");
    screen_.type(name + "\r");
    screen_.require(screen_.wait_for(
                        [&name](const ScreenText& screen) {
                            return last_row_starting(screen, "Well guessed, " + name + "!") != 0;
                        },
                        GUESS_WAIT_MS),
                    "the greeting");
}

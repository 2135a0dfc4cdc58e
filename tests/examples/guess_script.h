// Playing the guess example from a test, the way a person plays it: the seed typed at the
// seed prompt, guesses chosen by halving the range after each "Higher." or "Lower.", the
// first of them mistyped and put right with Backspace, then the name and the closing
// prompt. The same script runs in the headless driver and in the real window.
#pragma once

#include <cstdint>
#include <string>

#include "tests/game/game_script.h"

inline constexpr char SEED_PROMPT[] = "Random-number seed (-32768 to 32767)? ";
inline constexpr char GUESS_PROMPT[] = "Your guess? ";
inline constexpr char NAME_PROMPT[] = "What is your name? ";

class GuessPlayer {
public:
    explicit GuessPlayer(GameScreen& screen) : screen_(screen), player_(screen) {}

    // Waits for the seed prompt and types seed (digits) and Enter.
    void seed(const std::string& seed);

    // Waits for the guess-th "Your guess? " prompt (from 1).
    void expect_guess_prompt(int32_t guess);

    // Guesses until the number is found; the first guess is typed as 57, a letter the
    // line takes back, Backspace and 0, and must show as 50. Returns the tries.
    int32_t find_the_number();

    // Waits for the name prompt, types name and Enter, and waits for the greeting.
    void give_name(const std::string& name);

    GamePlayer& player() { return player_; }

private:
    GameScreen& screen_;
    GamePlayer player_;
};

// The last row of screen that begins with prefix, or 0.
int32_t last_row_starting(const ScreenText& screen, const std::string& prefix);

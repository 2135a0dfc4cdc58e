// Using the filebrowser example from a test, the way a person uses it: a letter at the
// menu's "Choice? " prompt, then the names it asks for, each typed once the prompt waits
// for it. The same script runs in the headless driver and in the real window.
#pragma once

#include <string>
#include <vector>

#include "tests/game/game_script.h"

class FileBrowserUser {
public:
    explicit FileBrowserUser(GameScreen& screen) : screen_(screen), player_(screen) {}

    // Waits until the last line shown is prompt with nothing typed after it, then types
    // text and Enter.
    void answer(const std::string& prompt, const std::string& text);

    // A question of the program and what is typed to it.
    struct Answer {
        std::string prompt;
        std::string text;
    };

    // Chooses a menu letter, answers its questions in turn and waits until the row above
    // the next menu begins with shown.
    void choose(const std::string& letter, const std::vector<Answer>& answers,
                const std::string& shown);

    // Waits for the menu's prompt, the program ready for a choice.
    void wait_for_menu();

    // Quits and ends the program at the closing prompt.
    void quit();

private:
    GameScreen& screen_;
    GamePlayer player_;
};

// The screen with the rows that change from run to run made fixed: rows that show
// directory (upper-cased, as the listing prints the working directory) become
// "<WORKING DIRECTORY>", rows with a free byte count " <N> Bytes free".
ScreenText with_fixed_rows(ScreenText screen, const std::string& directory);

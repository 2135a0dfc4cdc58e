// Using the addressbook example from a test, the way a person uses it: a letter at the
// menu's "Choice? " prompt, then the answers to its questions, each typed once the prompt
// waits for it. The same script runs in the headless driver and in the real window.
#pragma once

#include <string>

#include "tests/game/game_script.h"

class AddressBookUser {
public:
    explicit AddressBookUser(GameScreen& screen) : screen_(screen), player_(screen) {}

    // Waits until the last line shown is prompt with nothing typed after it, then types
    // text and Enter.
    void answer(const std::string& prompt, const std::string& text);

    // Adds an entry and waits for "Added as record <record>".
    void add(const std::string& name, const std::string& phone, int record);

    // Chooses a menu letter and waits until a line begins with shown.
    void choose(const std::string& letter, const std::string& shown);

    // Quits and ends the program at the closing prompt.
    void quit();

    // Whether some line of the screen begins with text.
    bool shows(const std::string& text);

private:
    void wait_for_line(const std::string& text, const std::string& what);

    GameScreen& screen_;
    GamePlayer player_;
};

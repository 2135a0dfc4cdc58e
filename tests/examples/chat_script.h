// Using the chat example from a test, the way a person uses it: lines typed at the input
// row, and the messages and status read off the screen. The same script runs in the
// headless driver and in the real window.
#pragma once

#include <string>

#include "tests/game/game_script.h"

class ChatUser {
public:
    explicit ChatUser(GameScreen& screen) : screen_(screen) {}

    // Waits until the status row begins with text.
    void expect_status(const std::string& text);

    // Waits until a row of the message area begins with text.
    void expect_message(const std::string& text);

    // Types line and Enter once the input row is idle, and waits for it as "you: line".
    void say(const std::string& line);

    // Types the word that ends the chat and waits for the closing prompt.
    void quit();

    // Waits for the closing prompt and presses a key there.
    void leave_at_the_closing_prompt();

private:
    // Types line and Enter at the idle input row, in runs the keyboard buffer holds.
    void type_line(const std::string& line);
    void wait_for_row(int32_t first_row, int32_t last_row, const std::string& text,
                      const std::string& what);

    GameScreen& screen_;
};

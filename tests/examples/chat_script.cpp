#include "tests/examples/chat_script.h"

#include <algorithm>

#include "examples/chat/chat.h"

namespace {

constexpr int32_t LAST_ROW = 30;
// Keys typed at once, well inside the keyboard buffer.
constexpr size_t TYPING_RUN_KEYS = 6;

}  // namespace

void ChatUser::wait_for_row(int32_t first_row, int32_t last_row, const std::string& text,
                            const std::string& what) {
    screen_.require(screen_.wait_for(
                        [&](const ScreenText& s) {
                            for (int32_t row = first_row; row <= last_row && row <= s.rows; ++row) {
                                if (s.row_text(row).starts_with(text)) return true;
                            }
                            return false;
                        },
                        GAME_WAIT_MS),
                    what);
}

void ChatUser::expect_status(const std::string& text) {
    wait_for_row(CHAT_STATUS_ROW, CHAT_STATUS_ROW, text, "the status " + text);
}

void ChatUser::expect_message(const std::string& text) {
    wait_for_row(CHAT_FIRST_MESSAGE_ROW, CHAT_FIRST_MESSAGE_ROW + CHAT_MESSAGE_ROWS - 1, text,
                 "the message " + text);
}

void ChatUser::type_line(const std::string& line) {
    wait_for_row(CHAT_INPUT_ROW, CHAT_INPUT_ROW, ">  ", "the idle input row");
    // The keyboard buffer holds 15 keys until the program takes them, so the line goes in
    // short runs, each once the one before it shows, as it would from a person: the first
    // key alone, since it only wakes the line editor from the idle row.
    size_t typed = 0;
    while (typed < line.size()) {
        const size_t run = typed == 0 ? 1 : std::min<size_t>(TYPING_RUN_KEYS, line.size() - typed);
        screen_.type(line.substr(typed, run));
        typed += run;
        wait_for_row(CHAT_INPUT_ROW, CHAT_INPUT_ROW, "> " + line.substr(0, typed),
                     "the keys typed so far");
    }
    screen_.type("\r");
}

void ChatUser::say(const std::string& line) {
    type_line(line);
    expect_message("you: " + line);
}

void ChatUser::quit() {
    type_line(CHAT_QUIT_WORD);
    expect_status("You have left the chat.");
    leave_at_the_closing_prompt();
}

void ChatUser::leave_at_the_closing_prompt() {
    wait_for_row(LAST_ROW, LAST_ROW, CLOSING_PROMPT, "the closing prompt");
    screen_.type(" ");
}

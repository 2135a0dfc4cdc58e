#include "tests/examples/chat_script.h"

#include "examples/chat/chat.h"

namespace {

constexpr int32_t LAST_ROW = 30;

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
    // The first key wakes the line editor; until then the keyboard buffer holds only 15
    // keys, so the rest follows once the key shows, as it would from a person.
    screen_.type(line.substr(0, 1));
    wait_for_row(CHAT_INPUT_ROW, CHAT_INPUT_ROW, "> " + line.substr(0, 1), "the first key typed");
    screen_.type(line.substr(1) + "\r");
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

/*
 * Drives the addressbook program through a GameScreen, the way a person would. Every action goes
 * through answer, which waits until the last line is the given prompt and then types the text and
 * Enter. add and choose end with wait_for_line, which also waits for "Choice? " to come back, so
 * the next action starts only after the last one is done.
 */
#include "tests/examples/addressbook_script.h"

#include <string>

#include "tests/examples/script_rows.h"

namespace {

constexpr int BOOK_WAIT_MS = 20000;

// Rows are numbered from 1 through screen.rows.
bool any_row_starts(const ScreenText& screen, const std::string& text) {
    for (int32_t row = 1; row <= screen.rows; ++row) {
        if (screen.row_text(row).starts_with(text)) return true;
    }
    return false;
}

}  // namespace

void AddressBookUser::answer(const std::string& prompt, const std::string& text) {
    const std::string bare = without_tail(prompt);
    screen_.require(screen_.wait_for([&bare](const ScreenText& s) { return last_line(s) == bare; },
                                     BOOK_WAIT_MS),
                    "the prompt " + prompt);
    screen_.type(text + "\r");
}

void AddressBookUser::wait_for_line(const std::string& text, const std::string& what) {
    screen_.require(screen_.wait_for(
                        [&text](const ScreenText& s) {
                            // Needing the menu prompt as well as the line keeps the next answer
                            // from being typed while the program is still busy.
                            return any_row_starts(s, text) &&
                                   last_line(s) == without_tail("Choice? ");
                        },
                        BOOK_WAIT_MS),
                    what);
}

void AddressBookUser::add(const std::string& name, const std::string& phone, int record) {
    answer("Choice? ", "A");
    answer("Name? ", name);
    answer("Phone? ", phone);
    // record is the number the program should report, so a second add on a fresh book expects
    // "Added as record 2".
    wait_for_line("Added as record " + std::to_string(record), "the entry " + name + " added");
}

void AddressBookUser::choose(const std::string& letter, const std::string& shown) {
    answer("Choice? ", letter);
    wait_for_line(shown, "after " + letter + ": " + shown);
}

void AddressBookUser::quit() {
    answer("Choice? ", "Q");
    // After Q the program shows a closing prompt, and the GamePlayer waits for it and then presses
    // a key.
    player_.expect_closing_prompt();
    player_.press_a_key();
}

bool AddressBookUser::shows(const std::string& text) {
    return any_row_starts(screen_.read(), text);
}

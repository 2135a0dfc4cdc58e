/*
 * Drives the filebrowser example through any GameScreen as a person would. answer waits for a
 * prompt, types the reply in pieces of eight characters, each confirmed on the last line before
 * the next, and only then presses Enter. choose chains a menu letter and its answers, then waits
 * until the menu returns with the expected result on the row above its menu line. quit hands over
 * to GamePlayer for the closing prompt, and with_fixed_rows turns the working directory and
 * free-bytes rows into fixed text so a screen can be compared as golden text.
 */
#include "tests/examples/filebrowser_script.h"

#include <string>
#include <vector>

#include "tests/examples/script_rows.h"
#include "tests/support/listing_rows.h"

namespace {

constexpr int BROWSER_WAIT_MS = 20000;
// Eight stays below the 15 keys the keyboard buffer holds.
constexpr size_t TYPING_PIECE = 8;
constexpr const char* MENU_PROMPT = "Choice?";
constexpr const char* MENU_LINE = "L)ist C)hange M)ake R)emove N)ame D)elete S)hell Q)uit";

// The menu waits for a choice and the line before the menu line begins with shown.
bool menu_after(const ScreenText& screen, const std::string& shown) {
    // The prompt must be at row 3 or below so that the menu line at row - 1 and the result at row
    // - 2 both exist.
    int32_t row = 0;
    if (last_line(screen, &row) != MENU_PROMPT || row < 3) return false;
    return without_tail(screen.row_text(row - 1)) == MENU_LINE &&
           screen.row_text(row - 2).starts_with(shown);
}

}  // namespace

void FileBrowserUser::answer(const std::string& prompt, const std::string& text) {
    const std::string bare = without_tail(prompt);
    screen_.require(screen_.wait_for([&bare](const ScreenText& s) { return last_line(s) == bare; },
                                     BROWSER_WAIT_MS),
                    "the prompt " + prompt);
    // The keyboard buffer holds 15 keys: a long answer goes in pieces, each once the one
    // before it shows.
    for (size_t at = 0; at < text.size(); at += TYPING_PIECE) {
        screen_.type(text.substr(at, TYPING_PIECE));
        // For "echo inside > made.txt" (22 characters) the pieces start at 0, 8 and 16, and the
        // expected last line grows by prompt plus the first 8, 16, then all 22 characters, substr
        // stopping at the end.
        const std::string shown = without_tail(prompt + text.substr(0, at + TYPING_PIECE));
        screen_.require(
            screen_.wait_for([&shown](const ScreenText& s) { return last_line(s) == shown; },
                             BROWSER_WAIT_MS),
            "the typed text " + shown);
    }
    // Enter goes only after the whole reply shows, so no key is lost to the buffer.
    screen_.type("\r");
}

void FileBrowserUser::choose(const std::string& letter, const std::vector<Answer>& answers,
                             const std::string& shown) {
    // The letter is itself an answer to the menu's prompt, typed and confirmed like any other.
    answer("Choice? ", letter);
    for (const Answer& a : answers)
        answer(a.prompt, a.text);
    screen_.require(screen_.wait_for([&shown](const ScreenText& s) { return menu_after(s, shown); },
                                     BROWSER_WAIT_MS),
                    "after " + letter + ": " + shown);
}

void FileBrowserUser::wait_for_menu() {
    screen_.require(
        screen_.wait_for([](const ScreenText& s) { return last_line(s) == MENU_PROMPT; },
                         BROWSER_WAIT_MS),
        "the menu");
}

void FileBrowserUser::quit() {
    // Q leads to the closing prompt, where one key ends the program.
    answer("Choice? ", "Q");
    player_.expect_closing_prompt();
    player_.press_a_key();
}

// Each row is checked against both patterns on its own, after without_tail.
ScreenText with_fixed_rows(ScreenText screen, const std::string& directory) {
    const std::string shown = listed_directory(directory);
    for (int32_t row = 1; row <= screen.rows; ++row) {
        const std::string text = without_tail(screen.row_text(row));
        if (text == shown) write_row(screen, row, WORKING_DIRECTORY_ROW);
        if (is_free_bytes_line(text)) write_row(screen, row, FREE_BYTES_ROW);
    }
    return screen;
}

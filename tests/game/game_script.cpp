/*
 * Reads the game's screens through fixed rows and columns and plays the game through any
 * GameScreen, so the same script drives the headless driver and the real window. The free helpers
 * pull single facts from a ScreenText: the countdown, the compass letters, the typed text, and a
 * copy with the countdown digits masked. Room-dependent rows come from the ROOMS table. Each
 * GamePlayer wait goes through screen_.wait_for and ends in screen_.require with a message naming
 * what was awaited. The ending helpers chain start, walk_to_room_9 and command in that order,
 * because each step expects the screen the previous one left.
 */
#include "tests/game/game_script.h"

#include "runtime/platform/thread.h"

namespace {

// Long enough for the program to reach a key wait after its screen appeared, or to leave
// a screen it should not leave; short enough to keep the scenarios quick.
constexpr int32_t SETTLE_MS = 150;
// press_a_key sleeps SETTLE_MS before typing; pause_briefly sleeps the longer QUIET_MS before
// reading.
constexpr int32_t QUIET_MS = 400;

// description_lines places the prompt: room 1's three lines put it on row 20 + 3 = 23, room 2's
// two lines on row 22.
struct Room {
    const char* opening;
    int32_t description_lines;
};
// clang-format off
constexpr Room ROOMS[] = {
    // opening words                                            lines
    {"You are standing in the entrance way of your home.",       3},
    {"A sickening feeling comes over you,",                      2},
    {"Every so often, she mutters out a word or two.",           2},
    {"The house you once shared with her,",                      2},
    {"You've been thinking about this for days.",                2},
    {"A trail of blood from the hallway",                        3},
    {"The stench of death fills the air.",                       2},
    {"You stand before the door that covered in dried blood.",   3},
    {"You slowly open the door and see",                         3},
};
// clang-format on

const Room& room_at(int32_t room) {
    // Rooms are numbered 1 to 9 and map to indexes 0 to 8, so room must lie in that range.
    return ROOMS[room - 1];
}

std::string trimmed_right(std::string text) {
    // On a string of only spaces, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool is_countdown_character(uint8_t c) {
    return c == ' ' || c == ':' || c == '.' || c == '%' || (c >= '0' && c <= '9');
}

}  // namespace

const char* room_opening(int32_t room) {
    return room_at(room).opening;
}

int32_t prompt_row(int32_t room) {
    return DESCRIPTION_ROW + room_at(room).description_lines;
}

std::string countdown_text(const ScreenText& screen) {
    // Guards the row read on a screen with fewer rows than the countdown's row.
    if (screen.rows < COUNTDOWN_ROW) return {};
    const std::string text =
        screen.row_text(COUNTDOWN_ROW).substr(COUNTDOWN_COLUMN - 1, COUNTDOWN_WIDTH);
    for (const char c : text) {
        if (!is_countdown_character(static_cast<uint8_t>(c))) return {};
    }
    // A run of blanks passes the character test, so a colon is also required; "   9:59.700" is
    // kept, an all-blank field gives empty.
    return text.find(':') == std::string::npos ? std::string{} : text;
}

// Reads the cells where the compass draws N (column 39 above the bar), W and E (columns 37 and 41
// on the bar) and S (column 39 below it). Blanks are skipped, so room 2 gives "WS".
std::string compass_letters(const ScreenText& screen) {
    std::string letters;
    const struct {
        int32_t row;
        int32_t column;
    } places[] = {{COMPASS_NORTH_ROW, 39},
                  {COMPASS_BAR_ROW, 37},
                  {COMPASS_BAR_ROW, 41},
                  {COMPASS_SOUTH_ROW, 39}};
    for (const auto& place : places) {
        const uint8_t c = screen.cell(place.row, place.column).character;
        if (c != ' ') letters += static_cast<char>(c);
    }
    return letters;
}

std::string typed_text(const ScreenText& screen, int32_t room) {
    const std::string row = screen.row_text(prompt_row(room));
    // A missing prompt gives a text that can never equal the empty string, so expect_prompt fails
    // instead of taking it as nothing typed.
    if (row.compare(0, 2, "> ") != 0) return "(no prompt)";
    return trimmed_right(row.substr(2));
}

ScreenText without_countdown_digits(const ScreenText& screen) {
    ScreenText masked = screen;
    if (countdown_text(screen).empty()) return masked;
    for (int32_t column = COUNTDOWN_COLUMN; column < COUNTDOWN_COLUMN + COUNTDOWN_WIDTH; ++column) {
        ScreenCell& cell = masked.cell(COUNTDOWN_ROW, column);
        // Only digits change, so "   9:59.700" reads "   #:##.###" and the blanks, colon and dot
        // still show in the golden file.
        if (cell.character >= '0' && cell.character <= '9') cell.character = '#';
    }
    return masked;
}

void GamePlayer::start() {
    expect_row(3, "It is the first week since the infection took over.");
    press_a_key();
    expect_prompt(1, "room 1 after the introduction");
}

void GamePlayer::expect_prompt(int32_t room, const std::string& what, int timeout_ms) {
    screen_.require(
        screen_.wait_for(
            [&](const ScreenText& screen) {
                // A drawn countdown shows the typing loop is running; a full 30-row screen and the
                // room's opening words show it is that room's main screen.
                return screen.rows == GAME_ROWS &&
                       screen.row_text(DESCRIPTION_ROW).starts_with(room_opening(room)) &&
                       typed_text(screen, room).empty() && !countdown_text(screen).empty();
            },
            timeout_ms),
        "the prompt of room " + std::to_string(room) + ": " + what);
}

void GamePlayer::type_at_prompt(int32_t room, const std::string& text) {
    screen_.type(text);
    std::string shown;
    for (const char c : text)
        shown += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    expect_typed(room, trimmed_right(shown));
}

void GamePlayer::expect_typed(int32_t room, const std::string& shown) {
    screen_.require(screen_.wait_for(
                        [&](const ScreenText& screen) { return typed_text(screen, room) == shown; },
                        GAME_WAIT_MS),
                    "\"" + shown + "\" typed at the prompt of room " + std::to_string(room));
}

void GamePlayer::command(int32_t room, const std::string& text) {
    // Enter goes only after the text shows, so the command is submitted complete.
    type_at_prompt(room, text);
    screen_.type("\r");
}

void GamePlayer::expect_row(int32_t row, const std::string& text) {
    screen_.require(screen_.wait_for(
                        [&](const ScreenText& screen) {
                            // The row bound check prevents reading past a shorter screen, such as
                            // an error screen.
                            return row <= screen.rows && screen.row_text(row).starts_with(text);
                        },
                        GAME_WAIT_MS),
                    "row " + std::to_string(row) + " beginning \"" + text + "\"");
}

void GamePlayer::expect_closing_prompt() {
    expect_row(CLOSING_ROW, CLOSING_PROMPT);
}

void GamePlayer::press_a_key() {
    // The pause lets the program reach the key wait it is heading for, so the key is not taken by
    // the screen before.
    platform_sleep_ms(SETTLE_MS);
    screen_.type(" ");
}

ScreenText GamePlayer::pause_briefly() {
    platform_sleep_ms(QUIET_MS);
    return screen_.read();
}

void GamePlayer::walk_to_room_9() {
    // ROOMS_REACHED[n] is the room after move n; both arrays hold eight entries.
    constexpr int32_t ROOMS_REACHED[] = {2, 3, 4, 5, 6, 7, 8, 9};
    int32_t room = 1;
    for (size_t n = 0; n < std::size(MOVES_TO_ROOM_9); ++n) {
        command(room, MOVES_TO_ROOM_9[n]);
        room = ROOMS_REACHED[n];
        expect_prompt(room, std::string("after the move ") + MOVES_TO_ROOM_9[n]);
    }
}

void reach_the_axe_ending(GamePlayer& player) {
    player.start();
    player.walk_to_room_9();
    player.command(9, "USE AXE");
    // The refusal comes first, in room 9 as anywhere.
    player.expect_row(1, "You can't...you don't want to sicken yourself");
    player.press_a_key();
    player.expect_row(1, "Holding back the tears, you raise the axe,");
}

void reach_the_mercy_ending(GamePlayer& player) {
    player.start();
    player.walk_to_room_9();
    player.command(9, "LET HER LIVE");
    player.expect_row(1, "You can't do it...you drop the axe on the floor");
    player.expect_closing_prompt();
}

void play_the_axe_ending(GamePlayer& player) {
    GameScreen& screen = player.screen();
    reach_the_axe_ending(player);
    // Before the key, the closing prompt must not show yet, which proves the ending waits for a
    // key of its own.
    screen.require(!player.pause_briefly().row_text(CLOSING_ROW).starts_with(CLOSING_PROMPT),
                   "the axe ending waits for a key before the closing prompt");
    screen.check_screen("axe_ending");
    player.press_a_key();
    player.expect_closing_prompt();
    screen.check_screen("axe_ending_closing");
    player.press_a_key();
}

void play_the_mercy_ending(GamePlayer& player) {
    reach_the_mercy_ending(player);
    player.screen().check_screen("mercy_ending");
    player.press_a_key();
}

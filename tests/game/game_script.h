// Playing Gravewick from a test: what the game's screens look like to a player (which
// row holds what), and a script that plays it the way a person would, waiting for each
// screen before typing at it, in the headless driver or in the real window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/screen_reader.h"

// ---------------------------------------------------------------------------------------
// The screens
// ---------------------------------------------------------------------------------------

inline constexpr int32_t GAME_COLUMNS = 80;
inline constexpr int32_t GAME_ROWS = 30;
inline constexpr int32_t COUNTDOWN_ROW = 2;
inline constexpr int32_t COUNTDOWN_COLUMN = 32;  // where " ###:##.###" starts
inline constexpr int32_t COUNTDOWN_WIDTH = 11;
inline constexpr int32_t TITLE_ROW = 6;
inline constexpr int32_t COMPASS_NORTH_ROW = 14;
inline constexpr int32_t COMPASS_BAR_ROW = 15;
inline constexpr int32_t COMPASS_SOUTH_ROW = 16;
inline constexpr int32_t DESCRIPTION_ROW = 20;
inline constexpr int32_t CLOSING_ROW = 30;
inline constexpr char CLOSING_PROMPT[] = "Press any key to continue";

// The first words of room n's description (1 to 9).
const char* room_opening(int32_t room);

// The row of the "> " prompt below room n's description.
int32_t prompt_row(int32_t room);

// The countdown's text as shown on row 2 (11 characters), or empty when none is drawn.
std::string countdown_text(const ScreenText& screen);

// The compass letters the main screen shows, in the order N, W, E, S ("WS" for room 2).
std::string compass_letters(const ScreenText& screen);

// The typed text after "> " on room's prompt row, trailing blanks dropped.
std::string typed_text(const ScreenText& screen, int32_t room);

// A copy of screen whose countdown digits read '#', so that a screen taken with the clock
// running compares with its golden file whatever the time.
ScreenText without_countdown_digits(const ScreenText& screen);

// ---------------------------------------------------------------------------------------
// The script
// ---------------------------------------------------------------------------------------

// Where a test plays the game: the headless driver or the real window.
class GameScreen {
public:
    virtual ~GameScreen() = default;
    // What the screen shows now.
    virtual ScreenText read() = 0;
    // Waits until done holds for what the screen shows; false after timeout_ms.
    virtual bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) = 0;
    // Presses and releases a key for each character of text ('\r' is Enter, '\b'
    // Backspace).
    virtual void type(const std::string& text) = 0;
    // Ends the play as a failure, saying what went wrong, unless ok.
    virtual void require(bool ok, const std::string& what) = 0;
    // Checks the screen shown now against the golden file of name (countdown digits
    // masked), now or, in a scenario's process, by the test that started it.
    virtual void check_screen(const std::string& name) = 0;
};

// How long a player waits for a screen.
inline constexpr int GAME_WAIT_MS = 20000;

class GamePlayer {
public:
    explicit GamePlayer(GameScreen& screen) : screen_(screen) {}

    // Waits for the introduction, presses a key and waits for room 1's main screen ready
    // for a command.
    void start();

    // Waits until the main screen of room is up with the typing loop running (the
    // countdown drawn) and nothing typed yet.
    void expect_prompt(int32_t room, const std::string& what, int timeout_ms = GAME_WAIT_MS);

    // Types text at the prompt of room and waits until it shows, upper-cased.
    void type_at_prompt(int32_t room, const std::string& text);

    // Waits until the prompt of room shows shown (trailing blanks dropped).
    void expect_typed(int32_t room, const std::string& shown);

    // Types text and Enter at the prompt of room.
    void command(int32_t room, const std::string& text);

    // Waits until row begins with text.
    void expect_row(int32_t row, const std::string& text);

    // Waits for the closing prompt on the bottom row.
    void expect_closing_prompt();

    // Gives the program time to reach the wait it is heading for, then presses and
    // releases one key.
    void press_a_key();

    // Gives the program time to do something it must not do, such as leave a screen, and
    // returns what the screen shows then.
    ScreenText pause_briefly();

    // Plays the eight moves from room 1 to room 9, checking each room on the way.
    void walk_to_room_9();

    GameScreen& screen() { return screen_; }

private:
    GameScreen& screen_;
};

// The moves from room 1 to room 9, one command each.
inline constexpr const char* MOVES_TO_ROOM_9[] = {"E", "S", "W", "W", "S", "S", "E", "N"};

// From the introduction into the axe ending: the walk, USE AXE and its refusal, and the
// key after which the ending's text shows and waits for a key.
void reach_the_axe_ending(GamePlayer& player);

// From the introduction into the mercy ending: the walk and LET HER LIVE, until the
// ending's text and the closing prompt show.
void reach_the_mercy_ending(GamePlayer& player);

// From the introduction to the axe ending: the walk, USE AXE with its refusal first, the
// ending's text and its closing prompt (screens "axe_ending", "axe_ending_closing"), and
// the third key, which ends the game.
void play_the_axe_ending(GamePlayer& player);

// From the introduction to the mercy ending: the walk and LET HER LIVE, whose typed
// letters answer the ending's wait at once, so the closing prompt comes with the text
// (screen "mercy_ending"); then the key that ends the game.
void play_the_mercy_ending(GamePlayer& player);

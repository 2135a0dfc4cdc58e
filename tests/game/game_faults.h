// What the game's fault tests share between the headless driver and the real window: the
// moments a player reaches before the window is closed, how long a close may take, and a
// command line that starts the game on an error box.
#pragma once

#include <span>
#include <string>

#include "tests/game/game_script.h"

// How long a close may take to end the process.
inline constexpr int CLOSE_LIMIT_MS = 2000;

// How many times the Pause storms suspend and resume the game.
inline constexpr int PAUSES = 1000;

// A moment a player reaches the same way in either driver; the test then closes the window.
struct PlayedMoment {
    const char* name;
    void (*reach)(GamePlayer& player);
};

// Every moment both drivers reach through the player alone, from the introduction to the
// endings and the quit prompt.
extern const std::span<const PlayedMoment> PLAYED_MOMENTS;

// A command-line argument naming a hand-over file that does not exist: the check raises
// "File not found", whose box the first statement's checkpoint shows.
std::string missing_handover_file();

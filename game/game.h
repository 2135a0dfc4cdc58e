// Gravewick: the adventure's two routines, translated statement by statement from the
// game's program. Every statement is followed by the checkpoint of its source line, so the
// line numbers in the code are the ones a run-time error box shows.
#pragma once

#include <cstdint>

#include "runtime/core/program.h"

struct StrDesc;

// The variables of the main routine, made at its first entry in variable memory and never
// freed. read_command reads the deadline.
struct GameVariables {
    float* room;             // 1 to 9
    float* has_axe;          // 1 from the start; nothing changes it
    float* unused_flag;      // set once, never read
    float* minutes_allowed;  // the time limit
    float* seconds_allowed;
    float* total_seconds;
    double* deadline;        // the time of day, in seconds, at which the time runs out
    ArrayDescriptor* exits;  // the exit words of rooms 1 to 9, for the compass
    StrDesc* command;        // the last command, upper-cased and trimmed
};

// The main routine's variables once made; null before its first entry.
extern GameVariables* game_variables;

// The main routine: the introduction, the main screen, the commands and two endings. It
// never returns: every path ends with the end statement.
void game_main(int32_t argument);

// Lets the player type a command on the main screen while the countdown runs; returns it
// upper-cased as a temporary. Holds the ending for a time-out, which never returns.
StrDesc* read_command();

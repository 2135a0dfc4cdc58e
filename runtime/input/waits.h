// The program's waits: sleeping for seconds or until a key, a fixed delay, and the
// frame-rate limiter. Program thread only.
//
// Every wait sleeps in short steps on the process-wide wake word, so that a waiting program
// costs almost nothing, and ends (or parks the program) once the exit sequence begins.
#pragma once

#include <cstdint>

#include "runtime/core/arguments.h"

// Sleeps seconds (when given and above 0) or until a key is pressed after the sleep began;
// runs the checkpoint with line 0 between its short sleeps and ends when the exit starts.
void sleep_seconds(int32_t seconds, Given seconds_given);

// Waits seconds (0 to 2,147,483.647, else error 5); key presses do not end it.
void delay_seconds(double seconds);

// Paces a loop to rate passes per second (rate above 0 and at most 60 s a pass, else
// error 5): sleeps out the rest of the current period, or restarts the period when the
// caller has fallen more than 16 ms behind or the clock went backwards.
void limit_rate(double rate);

// Milliseconds since the process started.
int64_t clock_ms();

// Forgets the rate limiter's period, as at start-up (tests).
void limit_rate_reset();

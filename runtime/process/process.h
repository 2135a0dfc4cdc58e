// The composition root: the process entry with the start-up sequence in its fixed order,
// the housekeeping loop and the exit sequence, the program's end statement, and the
// command line start-up builds.
//
// Every subsystem below initialises on its own; this layer alone knows the order in which
// start-up calls them, and the housekeeping pass and the exit sequence call each
// subsystem's step themselves, so no lower layer reaches up to set off a higher one.
#pragma once

#include <cstdint>

struct StrDesc;

// The program's main routine, called on the program thread with argument 0.
using ProgramMain = void (*)(int32_t argument);
// The window event loop, run on the first thread once start-up is done.
using WindowLoop = void (*)(int argc, char** argv);

// Process entry: runs start-up in its fixed order, starts the program, timer and
// housekeeping threads, then runs window_loop; returns 0 only if that loop ever returns.
int runtime_main(int argc, char** argv, ProgramMain program, WindowLoop window_loop);

// Start-up up to the threads: fills every runtime table in its fixed order.
void runtime_prepare(int argc, char** argv);

// Starts the program thread running program, the timer thread and the housekeeping thread.
void runtime_start_threads(ProgramMain program);

// The program thread: runs the program's main routine with 0, then parks.
void program_thread_entry();

// The housekeeping thread: its loop, then the exit sequence.
void housekeeping_thread_entry();

// The exit sequence: waits for both threads' acknowledgements, then ends the process.
[[noreturn]] void run_exit_sequence();

// The program's end statement: shows the closing prompt, waits for a key, ends the process.
[[noreturn]] void end_program();

// The end statement's screen steps: "Press any key to continue" alone on the bottom row
// of the displayed page, which becomes the write page.
void show_closing_prompt();

// The process arguments after the program name, joined by single spaces: a non-temporary
// string of the main pool.
StrDesc* command_line();

// Builds the command line from the process arguments (start-up step, after the strings).
void command_line_build(int argc, char** argv);

// Child processes for the shell statements: starting a command line through the system's
// command interpreter or, when it names a program, the program itself; waiting for it by
// polling; and the interpreter's availability.
//
// A shown child shares the process's terminal (its console on the other system) and
// standard streams; a hidden one gets none of them. Children never see the process's own
// environment settings (those platform_init makes for its libraries).
#pragma once

#include <cstdint>
#include <string>

// A child process the runtime may wait for; NO_PLATFORM_CHILD when there is none.
using PlatformChild = int64_t;
inline constexpr PlatformChild NO_PLATFORM_CHILD = -1;

// How a child meets the user.
enum class ChildWindow : uint8_t { SHOWN, HIDDEN };

// The exit code of a child that a signal ended: this base plus the signal's number, as the
// command interpreter reports it.
inline constexpr int32_t CHILD_SIGNAL_EXIT_BASE = 128;

// Starts the command interpreter once with a command that does nothing, waits for it and
// returns whether it could be started.
bool platform_shell_probe();

// Starts command (not empty): a program it names, with its parameters, directly; anything
// else through the interpreter when interpreter is true. NO_PLATFORM_CHILD when nothing
// could be started.
PlatformChild platform_shell_start(const std::string& command, ChildWindow window,
                                   bool interpreter);

// Starts command as platform_shell_start does, but as a process nobody waits for, which
// leaves nothing behind when it ends; false when nothing could be started.
bool platform_shell_start_detached(const std::string& command, ChildWindow window);

// Starts the interactive interpreter on the process's terminal; NO_PLATFORM_CHILD when
// there is no terminal or it cannot be started.
PlatformChild platform_shell_start_interactive();

// Starts the interactive interpreter on the process's terminal as a detached process;
// false when there is no terminal or it cannot be started.
bool platform_shell_start_interactive_detached();

// Whether child has ended, without waiting: then *exit_code holds its exit code and the
// child is gone for good (child must not be polled again).
bool platform_child_ended(PlatformChild child, int32_t* exit_code);

// Ends a child the runtime stops waiting for (the process is ending) and lets it go.
void platform_child_abandon(PlatformChild child);

// The shell statements and the directory statements: running command lines (waiting or
// not, shown or hidden, with or without their exit code), deleting files by pattern,
// renaming, changing, making and removing directories, listing a directory on the screen
// and testing what a path names.
//
// A shown child shares the process's terminal and standard streams, a hidden one gets
// none. While the runtime waits for a child, shell_wait_state rests the display; closing
// the window ends the wait, the child (hang-up, then termination) and the process. Every
// statement returns at once while an error is pending. Program thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/arguments.h"

struct StrDesc;

// The flags of shell_hidden and shell_no_wait.
inline constexpr int32_t SHELL_HIDDEN_NO_WAIT = 1;  // shell_hidden: return at once
inline constexpr int32_t SHELL_NO_WAIT_HIDDEN = 1;  // shell_no_wait: the child is hidden
inline constexpr int32_t SHELL_COMMAND_GIVEN = 2;   // both: the command was written

// The exit code the function forms give for a command that could not be started.
inline constexpr int32_t SHELL_NOT_STARTED = 1;

// -1 until a shell statement first needs it, then 1 when the command interpreter could be
// started, else 0.
extern int32_t shell_available;

// Runs command shown and waits for it; an empty or absent command runs the interactive
// interpreter on the process's terminal when there is one.
void shell_command(const StrDesc* command, Given command_given);

// shell_command that returns the child's exit code (a signal's end: 128 plus its number;
// a command that could not be started: 1).
int32_t shell_function(const StrDesc* command);

// shell_function with the child hidden; an empty command raises 5 and gives 1.
int32_t shell_function_hidden(const StrDesc* command);

// Runs command hidden, waiting unless SHELL_HIDDEN_NO_WAIT; an empty or absent command
// raises 5.
void shell_hidden(const StrDesc* command, int32_t flags);

// Starts command without waiting, shown unless SHELL_NO_WAIT_HIDDEN; a shown empty or
// absent command starts the interactive interpreter, a hidden one raises 5.
void shell_no_wait(const StrDesc* command, int32_t flags);

// Deletes the files (never directories) that pattern matches in its directory: 53 when
// none was deleted, 55 when the system refused one for access, a lock or sharing.
void kill_files(const StrDesc* pattern);

// kill_files of exactly the file name, wildcard characters and all taken as they stand.
void kill_file_named(const std::string& name);

// Renames old_name to new_name: 53 no such file, 64 a name the system cannot take, 75
// access refused or the new name taken, 5 anything else.
void rename_file(const StrDesc* old_name, const StrDesc* new_name);

// Makes path the working directory; 76 when that fails.
void change_directory(const StrDesc* path);

// Makes the directory path: 75 when it exists, else 76 on failure.
void make_directory(const StrDesc* path);

// Removes the empty directory path: 75 when it is not empty, else 76 on failure.
void remove_directory(const StrDesc* path);

// Prints the working directory, the entries pattern matches (the working directory's when
// it is absent or empty; "*" is added after a trailing separator) as 18-column entries
// and the free bytes on the output page; 53 when nothing matches.
void list_files(const StrDesc* pattern, Given pattern_given);

// -1 when path names an existing file, else 0.
int32_t file_exists(const StrDesc* path);

// -1 when path names an existing directory, else 0.
int32_t directory_exists(const StrDesc* path);

// filebrowser: a small file browser over the directory statements and the shell. It
// starts in the directory named on its command line (or its own), lists the working
// directory, and by typed names changes, makes and removes directories, renames and
// deletes files, and runs a typed command, showing its exit code. Every failure is
// reported with its error number and message and the menu comes back. One routine of
// translated program code, each statement followed by the checkpoint of its source line.
#pragma once

#include <cstdint>

// The main routine: the menu until Q, then the end statement. It never returns.
void filebrowser_main(int32_t argument);

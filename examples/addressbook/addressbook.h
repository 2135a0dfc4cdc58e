// addressbook: names and telephone numbers kept as fixed-field records in ADDRESS.DAT, a
// random-access file in the working directory, so the book is still there at the next
// start. A menu typed through the line editor adds, lists, finds and deletes (by marking)
// entries, exports the live ones to the text file ADDRESS.TXT in print zones and imports
// such a file back. One routine of translated program code, each statement followed by the
// checkpoint of its source line.
#pragma once

#include <cstdint>

// The record file and the text file, in the working directory.
inline constexpr char ADDRESS_BOOK_FILE[] = "ADDRESS.DAT";
inline constexpr char ADDRESS_EXPORT_FILE[] = "ADDRESS.TXT";

// The main routine: the menu until Q, then the end statement. It never returns.
void addressbook_main(int32_t argument);

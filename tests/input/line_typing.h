// Typing into the line editor from a test on the program thread: the editor's wait seam
// presses the next key of a script through the key intake, and lets the test look at the
// page each time the editor waits, that is after every key has been handled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/screen/images.h"

// Keys of a script: characters 1 to 255 and the intake's extended key codes (KEY_F1).
using KeyScript = std::vector<int32_t>;

// The characters of text as a script, without Enter.
KeyScript keys_of(const std::string& text);

// What a script types after its keys run out: Enter, which ends the line.
inline constexpr int32_t SCRIPT_ENTER = 13;

// Runs input_line(count, end_line) on the current write page with keys typed one at a
// time; look (when given) is called before each key and once after the last one, when
// Enter has not been pressed yet, with how many keys have been typed so far. Keys beyond
// the script are Enter.
void type_into_input_line(const KeyScript& keys, int32_t count, int32_t end_line,
                          const std::function<void(size_t typed)>& look = {});

// Runs statement (which reads a line with input_line) with keys typed as above.
void type_into_input_line_then(const std::function<void()>& statement, const KeyScript& keys,
                               const std::function<void(size_t typed)>& look = {});

// The characters of the first columns of row (from 1) of a text page, read from its cells.
std::string text_page_row(const ImageRecord& page, int32_t row, int32_t columns);

// The text of row (from 1) of image up to its last non-blank character, read with the
// screen reader (line_typing_screen.cpp, in the test support library).
std::string shown_row(const ImageRecord& image, int32_t row);

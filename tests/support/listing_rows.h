// The rows of a directory listing that differ from run to run: the working directory (a
// scratch directory's name) and the free bytes. A test recognises them and writes fixed
// texts in their place before comparing the screen with its golden text.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/screen_reader.h"

inline constexpr const char* WORKING_DIRECTORY_ROW = "<WORKING DIRECTORY>";
inline constexpr const char* FREE_BYTES_ROW = " <N> Bytes free";

// Whether text is a free byte count as the listing prints it: " <digits> Bytes free".
bool is_free_bytes_line(const std::string& text);

// A directory's path as the listing shows it: upper-cased.
std::string listed_directory(std::string path);

// Replaces the characters of a row with text, padded with spaces; colours stay.
void write_row(ScreenText& screen, int32_t row, const std::string& text);

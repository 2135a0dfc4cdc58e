/*
 * Reads a row with the screen reader and drops trailing spaces, giving an empty string for a blank
 * row.
 */
#include "tests/input/line_typing.h"
#include "tests/support/screen_reader.h"

std::string shown_row(const ImageRecord& image, int32_t row) {
    std::string text = read_page(image).row_text(row);
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

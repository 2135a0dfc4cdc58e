/*
 * Helpers for the rows of a directory listing that change from run to run: they recognise such
 * rows and overwrite them with fixed text before a golden comparison.
 */
#include "tests/support/listing_rows.h"

bool is_free_bytes_line(const std::string& text) {
    const std::string tail = " Bytes free";
    // At least one character must sit between the leading space and the tail, so " Bytes free"
    // alone is rejected; " 1024 Bytes free" leaves the digits "1024".
    if (text.size() <= tail.size() + 1 || text[0] != ' ' || !text.ends_with(tail)) return false;
    const std::string digits = text.substr(1, text.size() - tail.size() - 1);
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

std::string listed_directory(std::string path) {
    for (char& c : path) {
        // Only ASCII letters change; all other bytes pass through unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return path;
}

void write_row(ScreenText& screen, int32_t row, const std::string& text) {
    for (int32_t column = 1; column <= screen.columns; ++column) {
        const size_t at = static_cast<size_t>(column - 1);
        screen.cell(row, column).character =
            at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    }
}

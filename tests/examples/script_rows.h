// How the scripts of the typed examples read the rows they answer: text without the
// blanks and the cursor after it, and the last row that has any.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/screen_reader.h"

// A row without the blanks and the cursor after its text.
inline std::string without_tail(const std::string& row) {
    size_t end = row.size();
    while (end > 0) {
        const unsigned char c = static_cast<unsigned char>(row[end - 1]);
        if (c != ' ' && c != '_' && c >= 32 && c < 127) break;
        --end;
    }
    return row.substr(0, end);
}

// The last row with any text on it, without its tail, its number in *row; empty when there
// is none.
inline std::string last_line(const ScreenText& screen, int32_t* row = nullptr) {
    for (int32_t r = screen.rows; r >= 1; --r) {
        const std::string text = without_tail(screen.row_text(r));
        if (text.empty()) continue;
        if (row != nullptr) *row = r;
        return text;
    }
    return {};
}

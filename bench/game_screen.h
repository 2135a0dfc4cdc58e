// What the benchmarks that play the game share: where its screens put things (read
// without a screen reader: a cell is told drawn from blank by whether any of its pixels is
// lit) and the wall clock they time it by.
#pragma once

#include <chrono>
#include <cstdint>

// The steady wall clock in microseconds.
inline int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline constexpr int32_t GAME_SCREEN_WIDTH = 640;
inline constexpr int32_t GAME_SCREEN_HEIGHT = 480;
inline constexpr int32_t CELL_WIDTH = 8;
inline constexpr int32_t CELL_HEIGHT = 16;

inline constexpr int32_t INTRODUCTION_ROW = 3;
inline constexpr int32_t COUNTDOWN_ROW = 2;
inline constexpr int32_t COUNTDOWN_COLON_COLUMN = 36;  // " ###:##.###" from column 32
inline constexpr int32_t ROOM_1_PROMPT_ROW = 23;       // below room 1's three lines
inline constexpr int32_t FIRST_TYPED_COLUMN = 3;       // after "> "
inline constexpr int32_t HELP_ROW = 1;
inline constexpr int32_t CLOSING_ROW = 30;

// Whether the cell at row, column (from 1) has a pixel that is not black; pixel(x, y)
// gives 0xAARRGGBB or 0x00RRGGBB.
template <typename PixelReader>
bool cell_drawn(PixelReader pixel, int32_t row, int32_t column) {
    const int32_t left = (column - 1) * CELL_WIDTH;
    const int32_t top = (row - 1) * CELL_HEIGHT;
    for (int32_t y = top; y < top + CELL_HEIGHT; ++y) {
        for (int32_t x = left; x < left + CELL_WIDTH; ++x) {
            if ((pixel(x, y) & 0x00FFFFFFu) != 0) return true;
        }
    }
    return false;
}

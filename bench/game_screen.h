// What the benchmarks that play the game share: where its screens put things (read
// without a screen reader: a cell is told drawn from blank by whether any of its pixels is
// lit), the wall clock they time it by, and the typing measurement both drivers make.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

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

// Letters typed at room 1's prompt before the command is sent and the prompt is empty again.
inline constexpr int32_t LETTERS_PER_COMMAND = 60;

// Types samples random letters at room 1's prompt and returns, sorted, the milliseconds from
// each press to the screen showing it. press(letter) types a lowercase letter,
// wait_shown(column) returns once that cell of the prompt row is drawn, and new_command()
// sends Enter and returns once the prompt is empty again.
template <typename Press, typename WaitShown, typename NewCommand>
std::vector<double> letter_latencies_ms(int samples, uint32_t seed, Press press,
                                        WaitShown wait_shown, NewCommand new_command) {
    std::mt19937 random(seed);
    std::vector<double> latencies_ms;
    int32_t column = FIRST_TYPED_COLUMN;
    while (latencies_ms.size() < static_cast<size_t>(samples)) {
        // Two typing-loop periods and a random part, so that every phase of the loop is met.
        std::this_thread::sleep_for(std::chrono::milliseconds(70 + random() % 40));
        const char letter = static_cast<char>('a' + random() % 26);
        const int64_t pressed_at = now_us();
        press(letter);
        wait_shown(column);
        latencies_ms.push_back(static_cast<double>(now_us() - pressed_at) / 1000.0);
        if (++column == FIRST_TYPED_COLUMN + LETTERS_PER_COMMAND) {
            // The command matches nothing: the main screen comes again with an empty prompt.
            new_command();
            column = FIRST_TYPED_COLUMN;
        }
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    return latencies_ms;
}

// Prints sorted latencies as the report reads them: "<what>, N letters: median, 90th
// percentile, worst", with the target.
inline void print_letter_latencies(const char* what, const std::vector<double>& sorted_ms) {
    std::printf(
        "%s, %zu letters: median %.1f ms, 90th percentile %.1f ms, worst %.1f ms (target: "
        "median under 40 ms, worst under 50 ms)\n",
        what, sorted_ms.size(), sorted_ms[sorted_ms.size() / 2],
        sorted_ms[sorted_ms.size() * 9 / 10], sorted_ms.back());
    std::fflush(stdout);
}

// The runtime's own memory after a walkthrough of the game to the mercy ending, without a
// window: the process's resident and own (anonymous) pages, and what owns them as the
// runtime counts it at the closing prompt. The window is replaced by a loop that takes
// frames from the ring as the window's display callback does and types the walkthrough
// through the key intake; nothing of the window system or of GL is in the process.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench/bench_process.h"
#include "bench/game_screen.h"
#include "bench/memory_figures.h"
#include "game/game.h"
#include "runtime/display/frames.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/memory_report.h"
#include "runtime/process/process.h"

namespace {

std::string report_path;

// Takes frames until the 640x480 game screen draws something in the cell.
void wait_for_cell(int32_t row, int32_t column) {
    for (;;) {
        const FrameSlot* frame = take_newest_frame();
        if (frame != nullptr && frame->width == GAME_SCREEN_WIDTH &&
            frame->height == GAME_SCREEN_HEIGHT &&
            cell_drawn(
                [frame](int32_t x, int32_t y) {
                    return frame->pixels[static_cast<size_t>(y) * GAME_SCREEN_WIDTH + x];
                },
                row, column)) {
            return;
        }
        platform_sleep_ms(5);
    }
}

// Types text as a person would, a key every 60 ms, taking frames meanwhile.
void type(const std::string& text) {
    for (const char c : text) {
        normalize_char_key(static_cast<unsigned char>(c), KeyDirection::PRESSED, {});
        normalize_char_key(static_cast<unsigned char>(c), KeyDirection::RELEASED, {});
        for (int32_t ms = 0; ms < 60; ms += 5) {
            take_newest_frame();
            platform_sleep_ms(5);
        }
    }
}

void walkthrough(int /*argc*/, char** /*argv*/) {
    wait_for_cell(INTRODUCTION_ROW, 1);
    type(" ");
    wait_for_cell(COUNTDOWN_ROW, COUNTDOWN_COLON_COLUMN);
    // The same walk to the bedroom as the window benchmark's.
    for (const char* move : {"e", "s", "w", "w", "s", "s", "e", "n"}) {
        type(std::string(move) + "\r");
        for (int32_t ms = 0; ms < 500; ms += 5) {
            take_newest_frame();
            platform_sleep_ms(5);
        }
    }
    type("let her live\r");
    wait_for_cell(CLOSING_ROW, 1);
    // The closing prompt writes the report before it waits for its key.
    platform_sleep_ms(500);
    print_memory("headless: memory after the walkthrough", process_memory(getpid()),
                 read_memory_report(report_path), "the C and C++ libraries, thread stacks");
    unlink(report_path.c_str());
    platform_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    report_path = "/tmp/gravewick-memory-" + std::to_string(getpid());
    setenv(MEMORY_REPORT_VARIABLE, report_path.c_str(), 1);
    return runtime_main(argc, argv, game_main, walkthrough);
}

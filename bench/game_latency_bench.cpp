// How long a typed letter takes to show on the game's screen: from the window thread's
// call into the key intake to the first composed frame that shows the letter at the
// prompt.
//
// The real game runs on the whole runtime; the window is replaced by a loop that takes
// frames from the ring as the window's display callback does, types letters at the prompt
// of room 1 at irregular intervals and looks for each letter's cell in the newest frame.
// Letters come far enough apart that each one's release has left the key-hit queue before
// the next press, as with a person typing.
#include <vector>

#include "bench/bench_process.h"
#include "bench/game_screen.h"
#include "game/game.h"
#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"

namespace {

constexpr int SAMPLES = 300;

// Whether the newest frame is the 640x480 main screen and draws something in the cell.
bool frame_shows(int32_t row, int32_t column) {
    const FrameSlot* frame = take_newest_frame();
    if (frame == nullptr || frame->width != GAME_SCREEN_WIDTH ||
        frame->height != GAME_SCREEN_HEIGHT) {
        return false;
    }
    return cell_drawn(
        [frame](int32_t x, int32_t y) {
            return frame->pixels[static_cast<size_t>(y) * GAME_SCREEN_WIDTH + x];
        },
        row, column);
}

void type(int32_t character) {
    normalize_char_key(character, KeyDirection::PRESSED, {});
    normalize_char_key(character, KeyDirection::RELEASED, {});
}

void wait_until(bool (*done)()) {
    while (!done())
        platform_sleep_ms(1);
}

void typing_loop(int /*argc*/, char** /*argv*/) {
    // The introduction, then the first key and room 1's prompt with its countdown.
    wait_until([] { return frame_shows(INTRODUCTION_ROW, 1); });
    type(' ');
    wait_until([] { return frame_shows(COUNTDOWN_ROW, COUNTDOWN_COLON_COLUMN); });
    const std::vector<double> latencies_ms = letter_latencies_ms(
        SAMPLES, 5, [](char letter) { type(letter); },
        [](int32_t column) {
            while (!frame_shows(ROOM_1_PROMPT_ROW, column))
                platform_sleep_ms(1);
        },
        [] {
            type('\r');
            wait_until([] { return !frame_shows(ROOM_1_PROMPT_ROW, FIRST_TYPED_COLUMN); });
        });
    print_letter_latencies("headless: key press to the frame showing the letter", latencies_ms);
    platform_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    return runtime_main(argc, argv, game_main, typing_loop);
}

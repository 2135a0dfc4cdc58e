// The headless driver: the whole runtime and a program in one process, with the window
// replaced by a scripted presenter.
//
// The presenter takes frames from the real frame ring the way the window's display
// callback does (marking them consumed and shown), so the composer runs exactly as it
// does under a window. A script runs on the presenter's thread and reads the screen as
// text, waits for what the program shows, answers its message boxes (held open until the
// script answers) and moves the clocks. The exit sequence ends the process, so every
// scenario runs in a child process of its own (tests/support/scenario.h); a script that
// finds something wrong ends the process with HEADLESS_CHECK_FAILED and says why on
// standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/message_box.h"
#include "runtime/process/process.h"
#include "tests/support/screen_reader.h"

// The exit code of a scenario whose script found something wrong.
inline constexpr int HEADLESS_CHECK_FAILED = 3;

// How long a script waits for the program by default.
inline constexpr int HEADLESS_WAIT_MS = 10000;

class HeadlessSession {
public:
    // Takes the newest frame from the ring, if it is new, as the display callback would.
    void present();

    // The newest frame presented, read as text; empty before the first frame.
    ScreenText screen();

    // Width, height and pixels (0xAARRGGBB) of the newest frame presented.
    int32_t frame_width() const { return width_; }
    int32_t frame_height() const { return height_; }
    const std::vector<uint32_t>& frame_pixels() const { return pixels_; }

    // Frames presented so far.
    int64_t frames_presented() const { return frames_presented_; }

    // Presents frames every few milliseconds until done(screen) holds; false after
    // timeout_ms.
    bool wait_for_screen(const std::function<bool(const ScreenText&)>& done,
                         int timeout_ms = HEADLESS_WAIT_MS);

    // Presents until a frame newer than the last one presented arrives, without reading
    // it; false after timeout_ms.
    bool wait_for_new_frame(int timeout_ms = HEADLESS_WAIT_MS);

    // Waits until row (from 1) of the screen begins with text.
    bool wait_for_row(int32_t row, const std::string& text, int timeout_ms = HEADLESS_WAIT_MS);

    // Waits until a box whose caption begins with caption is open (held, unanswered).
    bool wait_for_box(const std::string& caption, int timeout_ms = HEADLESS_WAIT_MS);

    // Answers the oldest open box; false when none is open.
    bool answer_box(MessageBoxAnswer answer);

    // Keys, through the intake's entry points exactly as the window's callbacks and its
    // hook call them; the script's thread stands in for the window thread.
    // A character key as the window reports it, with the window's modifier state.
    void char_key(int32_t character, KeyDirection direction, KeyModifiers modifiers = {});
    // A special key by the window library's number (F1 is 1, left Shift 112, ...).
    void special_key(int32_t glut_key, KeyDirection direction);
    // Pause, Break or Scroll Lock, which only the window hook reports.
    void hooked_key(int32_t code, KeyDirection direction);
    // Presses and releases each character of text in turn.
    void type(const std::string& text);

    // Moves the millisecond clock, and with it the time of day, by delta_ms.
    void shift_clock_ms(int64_t delta_ms);

    // Ends the process with HEADLESS_CHECK_FAILED unless ok, saying what failed and
    // showing the screen.
    void require(bool ok, const std::string& what);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
    int64_t frames_presented_ = 0;
};

using HeadlessScript = void (*)(HeadlessSession& session);

// Inside a scenario: runs start-up and the threads with program on the program thread and
// the presenter on this thread; the presenter runs script, then goes on presenting until
// the exit sequence ends the process. Message boxes are held for the script to answer;
// args become the command line.
[[noreturn]] void run_headless(ProgramMain program, HeadlessScript script,
                               const std::vector<std::string>& args = {});

#include "tests/e2e/headless_driver.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "runtime/display/frames.h"
#include "runtime/display/window.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "tests/support/scenario.h"
#include "tests/support/wall_clock.h"

namespace {

// The presenter looks at the ring about as often as the window's redisplay timer does.
constexpr int32_t PRESENT_PERIOD_MS = 8;
constexpr int64_t NEW_FRAME_POLL_US = 200;

HeadlessScript active_script = nullptr;

void presenter_loop(int /*argc*/, char** /*argv*/) {
    HeadlessSession session;
    if (active_script != nullptr) active_script(session);
    for (;;) {
        session.present();
        platform_sleep_ms(PRESENT_PERIOD_MS);
    }
}

// Polls done every presenter period until it holds or timeout_ms of real time has passed;
// the runtime's clock would not do, since a script may move it.
template <typename Done>
bool poll_until(HeadlessSession& session, int timeout_ms, Done done) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        session.present();
        if (done()) return true;
        if (now_ms() >= deadline) return false;
        platform_sleep_ms(PRESENT_PERIOD_MS);
    }
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void HeadlessSession::present() {
    // The window's redisplay tick takes in the lock toggles the housekeeping poll found;
    // this thread stands in for the window's, so it does the same whenever it presents.
    keyboard_follow_lock_keys();
    // The same steps as the window's display callback: everything before the newest frame
    // is consumed, the newest is copied out once and marked shown. The composer never
    // reuses the newest frame, so its pixels stay put while they are copied.
    if (ring_oldest.load(std::memory_order_acquire) == 0) return;
    const int32_t newest = ring_newest.load(std::memory_order_acquire);
    frame_ring_mark_consumed(newest);
    FrameSlot& frame = frame_ring[newest];
    if (frame.shown.load(std::memory_order_acquire) == 0) {
        width_ = frame.width;
        height_ = frame.height;
        pixels_.assign(frame.pixels, frame.pixels + static_cast<size_t>(width_) * height_);
        frame.shown.store(1, std::memory_order_release);
        ++frames_presented_;
    }
    frame_ring_mark_consumed(ring_newest.load(std::memory_order_acquire));
}

ScreenText HeadlessSession::screen() {
    if (pixels_.empty()) return {};
    return read_frame(width_, height_, [this](int32_t x, int32_t y) {
        return pixels_[static_cast<size_t>(y) * width_ + x];
    });
}

bool HeadlessSession::wait_for_screen(const std::function<bool(const ScreenText&)>& done,
                                      int timeout_ms) {
    int64_t read_frames = -1;
    return poll_until(*this, timeout_ms, [&] {
        // Reading a frame costs far more than presenting one; read each frame once.
        if (frames_presented_ == read_frames) return false;
        read_frames = frames_presented_;
        return done(screen());
    });
}

bool HeadlessSession::wait_for_new_frame(int timeout_ms) {
    // Looked for far more often than the window's redisplay would, since scripts wait for
    // frames one after another.
    const int64_t seen = frames_presented_;
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        present();
        if (frames_presented_ != seen) return true;
        if (now_ms() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(NEW_FRAME_POLL_US));
    }
}

bool HeadlessSession::wait_for_row(int32_t row, const std::string& text, int timeout_ms) {
    return wait_for_screen(
        [&](const ScreenText& screen) {
            return row >= 1 && row <= screen.rows && starts_with(screen.row_text(row), text);
        },
        timeout_ms);
}

bool HeadlessSession::wait_for_box(const std::string& caption, int timeout_ms) {
    return poll_until(*this, timeout_ms, [&] {
        for (const MessageBoxRecord& box : message_box_seam_records()) {
            if (box.answer == MessageBoxAnswer::FAILED && starts_with(box.caption, caption)) {
                return true;
            }
        }
        return false;
    });
}

bool HeadlessSession::answer_box(MessageBoxAnswer answer) {
    return message_box_seam_answer(answer);
}

void HeadlessSession::char_key(int32_t character, KeyDirection direction, KeyModifiers modifiers) {
    normalize_char_key(character, direction, modifiers);
}

void HeadlessSession::special_key(int32_t glut_key, KeyDirection direction) {
    normalize_special_key(glut_key, direction);
}

void HeadlessSession::hooked_key(int32_t code, KeyDirection direction) {
    window_event_hook(WINDOW_HOOK_KEY, code, direction == KeyDirection::PRESSED ? 1 : -1);
}

void HeadlessSession::type(const std::string& text) {
    for (const char c : text) {
        char_key(static_cast<uint8_t>(c), KeyDirection::PRESSED);
        char_key(static_cast<uint8_t>(c), KeyDirection::RELEASED);
    }
}

void HeadlessSession::shift_clock_ms(int64_t delta_ms) {
    clock_seam_shift_ms(delta_ms);
}

void HeadlessSession::require(bool ok, const std::string& what) {
    if (ok) return;
    std::string shown;
    const ScreenText text = screen();
    for (int32_t row = 1; row <= text.rows; ++row)
        shown += "|" + text.row_text(row) + "|\n";
    std::fprintf(stderr, "headless check failed: %s\nscreen (%d frames presented):\n%s",
                 what.c_str(), static_cast<int>(frames_presented_), shown.c_str());
    std::fflush(stderr);
    platform_exit(HEADLESS_CHECK_FAILED);
}

void run_headless(ProgramMain program, HeadlessScript script,
                  const std::vector<std::string>& args) {
    active_script = script;
    message_box_seam_install_held();
    run_runtime_with(program, presenter_loop, args);
}

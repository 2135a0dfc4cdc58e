// The statements on the window, called on the program thread.
//
// The window library belongs to the window thread: a title or a visibility change asked
// for here is left in a word the window thread reads on its next redisplay tick, within
// about 8 ms, and applies through the library itself.
#include "runtime/platform/opengl.h"

#include <memory>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/display/window.h"
#include "runtime/platform/thread.h"
#include "runtime/strings/strings.h"

namespace {

constexpr const char* DEFAULT_TITLE = "Untitled";

// The program's title with its terminating zero byte; null until the program sets one.
std::atomic<const char*> window_title{nullptr};
// Every title ever set, program thread only. The window thread may still be reading an
// earlier title when a new one is published, so none is freed before the process ends;
// programs set their title a handful of times.
std::vector<std::unique_ptr<char[]>> titles_kept;

// The visibility the program asked for last: 1 shown, 0 hidden.
std::atomic<int32_t> visibility_wanted{1};

// Window thread only: what the window was last given.
const char* title_applied = nullptr;
int32_t visibility_applied = 1;

constexpr int32_t FULLSCREEN_WAIT_MS = 1;

}  // namespace

void set_window_title(const StrDesc* text) {
    if (error_pending()) return;
    const int32_t length = text != nullptr ? text->length : 0;
    auto title = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
    for (int32_t n = 0; n < length; ++n)
        title[n] = static_cast<char>(text->text[n]);
    title[length] = '\0';
    window_title.store(title.get(), std::memory_order_release);
    titles_kept.push_back(std::move(title));
}

const char* window_title_text() {
    const char* title = window_title.load(std::memory_order_acquire);
    return title != nullptr ? title : DEFAULT_TITLE;
}

void show_screen() {
    if (error_pending()) return;
    visibility_wanted.store(1, std::memory_order_release);
    screen_hidden.store(0, std::memory_order_release);
}

void hide_screen() {
    if (error_pending()) return;
    visibility_wanted.store(0, std::memory_order_release);
    screen_hidden.store(1, std::memory_order_release);
}

void apply_window_requests() {
    if (window_created.load(std::memory_order_acquire) == 0) return;
    const char* title = window_title.load(std::memory_order_acquire);
    if (title != nullptr && title != title_applied) {
        title_applied = title;
        glutSetWindowTitle(title);
    }
    const int32_t visibility = visibility_wanted.load(std::memory_order_acquire);
    if (visibility != visibility_applied) {
        visibility_applied = visibility;
        if (visibility != 0) {
            glutShowWindow();
        } else {
            glutHideWindow();
        }
    }
}

void set_fullscreen(int32_t mode, int32_t flags) {
    if (error_pending()) return;
    if (mode < 0 || mode > 3) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    presentation.fullscreen_smooth.store(flags & 1, std::memory_order_release);
    while (presentation.fullscreen_request.load(std::memory_order_acquire) !=
           FULLSCREEN_NO_REQUEST) {
        if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
        platform_sleep_ms(FULLSCREEN_WAIT_MS);
    }
    wait_for_frame();
    // clang-format off
    // request for mode:                        0                     1
    constexpr FullscreenRequest requests[] = {FULLSCREEN_STRETCHED, FULLSCREEN_OFF,
    //                                          2                     3
                                              FULLSCREEN_STRETCHED, FULLSCREEN_KEEP_ASPECT};
    // clang-format on
    presentation.fullscreen_request.store(requests[mode], std::memory_order_release);
}

int32_t get_fullscreen() {
    return presentation.fullscreen_state.load(std::memory_order_acquire);
}

void set_resize_mode(int32_t type, int32_t value) {
    if (error_pending()) return;
    if (type == 1) presentation.resize_locked.store(0, std::memory_order_release);
    if (type == 2) presentation.resize_locked.store(1, std::memory_order_release);
    presentation.resize_mode.store(value, std::memory_order_release);
}

int32_t resize_happened() {
    if (presentation.resize_locked.load(std::memory_order_acquire) == 1) return 0;
    int32_t happened = -1;
    // Taking the event and clearing it is one step, so a reshape the window thread reports
    // after it is kept for the next query.
    if (!presentation.resize_event.compare_exchange_strong(happened, 0, std::memory_order_acq_rel))
        return 0;
    return -1;
}

int32_t resized_width() {
    return presentation.resize_event_width.load(std::memory_order_acquire);
}

int32_t resized_height() {
    return presentation.resize_event_height.load(std::memory_order_acquire);
}

// The window's ties to the window system that the window library does not offer: a close
// request that leaves the window open, the Pause, Break and Scroll Lock keys, raw relative mouse
// motion, a window without a sizing border, whether there is a display at all, and keeping the
// window thread's work from breaking a fork made by another thread.
//
// Everything runs on the window thread; the hooks, the size and the raw motion only after
// the window library has created its window and made its drawing context current.
#pragma once

#include <cstdint>

// The keys the window library drops (Pause, Ctrl+Pause which is the Break key, Scroll
// Lock, Shift+Tab) or folds into a Ctrl+letter (Enter, Tab and Backspace with Ctrl held).
enum class HookedKey { PAUSE, BREAK_KEY, SCROLL_LOCK, ENTER, TAB, BACKSPACE };

// What the window system reports beyond the window library's callbacks. Each is called on
// the window thread, before the window library sees the event.
struct WindowSystemEvents {
    // The window was asked to close; it stays open.
    void (*close_requested)();
    // A key the window library does not report went down (direction 1) or up (-1); the
    // window library never sees these keys.
    void (*hooked_key)(HookedKey key, int32_t direction);
    // A key is about to be pressed with these modifiers down, as the window system saw
    // them; a modifier released while another window had the keyboard shows up here.
    void (*modifiers_at_key)(bool shift, bool ctrl, bool alt);
    // The mouse moved by (dx, dy), wherever the pointer is; never both 0.
    void (*raw_motion)(int32_t dx, int32_t dy);
    // Part of the window's picture was lost (the window was uncovered or mapped): what it
    // shows can no longer be trusted and must be drawn whole again.
    void (*picture_lost)();
};

// Called first on the window thread: makes the window thread's use of the window system
// safe for a fork by another thread (see platform_window_fork_point).
void platform_window_thread_begin();

// Whether a window can be opened: a display is named and accepts a connection.
bool platform_display_available();

// Starts delivering events for the windows of the current drawing context's display.
void platform_window_hooks_install(const WindowSystemEvents& events);

// Gives the current window a fixed size of width x height for the window manager (no
// sizing border, no maximise to another size); called whenever the window changes size.
void platform_window_fix_size(int32_t width, int32_t height);

// Whether the current window can show part of its back buffer (platform_window_show_rows);
// where it cannot, whole buffers are swapped.
bool platform_window_rows_showable();

// Copies part of the current window's back buffer to what the window shows, leaving the
// back buffer as it is: the rectangle of width x height pixels whose bottom-left corner is
// (x, y) in drawing coordinates (y from the bottom). Only where rows are showable.
void platform_window_show_rows(int32_t x, int32_t y, int32_t width, int32_t height);

// Starts raw relative mouse motion for the window; later calls do nothing.
void platform_window_request_raw_motion();

// A point where the window thread holds no lock: while another thread forks, the window
// thread waits here until the fork is done, so that the child finds every lock free.
void platform_window_fork_point();

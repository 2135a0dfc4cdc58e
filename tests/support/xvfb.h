// A private X server for tests, and the few X client calls the window tests need:
// finding a top-level window by its title, reading titles, and typing real key events
// into a window through the XTest extension.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

typedef struct _XDisplay Display;

class XvfbServer {
public:
    // Starts Xvfb on a free display number with one 1280x1024x24 screen; ok() tells
    // whether it came up.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return display_number_ >= 0; }
    // ":N", for the DISPLAY variable.
    std::string display_name() const;
    // "DISPLAY=:N", for a child's environment.
    std::string display_env() const { return "DISPLAY=" + display_name(); }

private:
    pid_t pid_ = -1;
    int display_number_ = -1;
};

// A client connection to a test X server.
// The keysym name of the key that types character c: "space", "Return" for '\r',
// "BackSpace" for '\b', "period", "slash" and "minus" for those unshifted marks, otherwise
// the character itself.
std::string keysym_of_character(char c);

class XClient {
public:
    explicit XClient(const std::string& display_name);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return display_ != nullptr; }

    // Titles of the mapped top-level windows (and their direct children), in stacking order.
    std::vector<std::string> window_titles();

    // Waits up to timeout_ms for a top-level window whose title starts with prefix;
    // returns its id, or 0.
    unsigned long wait_for_window(const std::string& prefix, int timeout_ms);

    // Waits up to timeout_ms until no window title starts with prefix.
    bool wait_for_no_window(const std::string& prefix, int timeout_ms);

    // The title of window, or empty.
    std::string title_of(unsigned long window);

    // Gives window the input focus and presses and releases the key named by keysym_name
    // ("Return", "Escape", "a", ...) as real input through XTest.
    bool press_key(unsigned long window, const std::string& keysym_name);

    // Presses (down) or releases a key through XTest, without touching the focus.
    bool key_event(const std::string& keysym_name, bool down);

    // Gives window the input focus, which key presses from XTest then go to.
    void focus_window(unsigned long window);

    // Gives window the input focus, holds the modifier keys down in order, presses and
    // releases the key named by keysym_name, then lets the modifiers go in reverse order:
    // a chord such as Ctrl+A is {"Control_L"} and "a".
    bool press_chord(unsigned long window, const std::vector<std::string>& modifiers,
                     const std::string& keysym_name);

    // Whether the server's Num Lock is locked on.
    bool num_lock_on();

    // The size of window's client area; false when the window is gone.
    bool client_size(unsigned long window, int* width, int* height);

    // Waits up to timeout_ms until window's client area is width x height.
    bool wait_for_client_size(unsigned long window, int width, int height, int timeout_ms);

    // Moves window's top-left corner to (x, y) and waits until the server has done it.
    bool move_window(unsigned long window, int x, int y);

    // Resizes window's client area from outside, as a window manager's maximise would.
    void resize_window(unsigned long window, int width, int height);

    // Covers the screen's top-left width x height pixels with a window of another client
    // for a moment, then takes it away: what lay below must be drawn again.
    void cover_and_uncover(int width, int height);

    // Sends window the close request a window manager sends for its close button
    // (WM_PROTOCOLS with WM_DELETE_WINDOW).
    void send_delete_window(unsigned long window);

    // The minimum and maximum size window asks the window manager for; false when it
    // states neither.
    bool size_limits(unsigned long window, int* min_width, int* min_height, int* max_width,
                     int* max_height);

    // Moves the pointer to (x, y) of window as real input through XTest.
    void move_pointer_to(unsigned long window, int x, int y);

    // Moves the pointer by (dx, dy) as real relative input through XTest.
    void move_pointer_by(int dx, int dy);

    Display* display() const { return display_; }

private:
    Display* display_ = nullptr;
};

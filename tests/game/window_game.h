// The gravewick executable in its real window on a private X server, as a GameScreen:
// read through screenshots of the window and typed at with real key presses (XTest).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/game/game_script.h"
#include "tests/support/child_process.h"
#include "tests/support/window_fixture.h"

// The environment that runs gravewick on a clock factor times as fast as the real one
// (through faketime), for waits of the game's own minutes.
std::vector<std::string> faster_clock_environment(int factor);

class WindowGame : public GameScreen {
public:
    // Starts gravewick with args and extra_env on server and waits for its window, moved
    // fully onto the screen.
    WindowGame(XvfbServer& server, XClient& client, const std::vector<std::string>& extra_env,
               const std::vector<std::string>& args = {});

    ScreenText read() override;
    bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) override;
    void type(const std::string& text) override;
    // Fails the test with what and the screen, by throwing out of it, unless ok.
    void require(bool ok, const std::string& what) override;
    void check_screen(const std::string& name) override;

    // Presses and releases the key named by keysym_name ("Pause", "Return", ...).
    void press(const std::string& keysym_name);

    // Presses and releases each key in turn as fast as the server takes them.
    void send_keys(const std::vector<std::string>& keysym_names);

    // The client area's size.
    void size(int* width, int* height);

    // Asks the window to close, as a window manager's close button does.
    void close();

    // Expects the process to end with exit code 0 within wait_ms.
    void expect_exit_code_zero(int wait_ms);

    unsigned long window() const { return window_; }

private:
    XvfbServer& server_;
    XClient& client_;
    std::unique_ptr<ChildProcess> game_;
    unsigned long window_ = 0;
};

// The tests of the game's window: a private X server, a client of it and the screen
// reader's glyphs, as for every program in a window.
using GameWindowTest = WindowProgramTest;

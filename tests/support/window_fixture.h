// Programs in a real window on a private X server. A test gets its own Xvfb and a client
// of it, a scratch directory for the files the test and its program talk through, and the
// glyph tables the screen reader matches screenshots against.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/xvfb.h"

// How long a window test waits for a program's window.
inline constexpr int PROGRAM_WINDOW_WAIT_MS = 10000;

// Waits for a window whose title begins with title and moves it to the screen's top left:
// without a window manager a new window starts partly off the screen, which a dump of it
// cannot take. Returns the window, or 0 when none appeared or it could not be moved.
unsigned long wait_for_program_window(XClient& client, const std::string& title,
                                      int timeout_ms = PROGRAM_WINDOW_WAIT_MS);

class WindowProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Ends the program, if it still runs, before the server and the scratch directory go.
    void TearDown() override;

    // Starts executable with args on the private server (environment added to its
    // DISPLAY) and waits for its window, moved wholly onto the screen; fails the test when
    // no window appears.
    void start_program(const std::string& executable, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {},
                       const std::string& title = "Untitled");

    XvfbServer server;
    XClient client{server.display_name()};
    ScratchDirectory scratch_{"gravewick-window"};
    std::unique_ptr<ChildProcess> program_;
    unsigned long window_ = 0;
};

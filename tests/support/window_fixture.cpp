/*
 * Sets up each window test and starts its program. SetUp stops the test when the private server,
 * its client or the scratch directory failed, then prepares the font metrics and palettes the
 * screen reader needs. start_program launches the program with the server's DISPLAY and waits for
 * its window. TearDown drops the program first.
 */
#include "tests/support/window_fixture.h"

#include "runtime/screen/fonts.h"
#include "runtime/screen/screen.h"

unsigned long wait_for_program_window(XClient& client, const std::string& title, int timeout_ms) {
    const unsigned long window = client.wait_for_window(title, timeout_ms);
    if (window == 0 || !client.move_window(window, 0, 0)) return 0;
    return window;
}

void WindowProgramTest::SetUp() {
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(scratch_.ok()) << "no scratch directory";
    // The screen reader matches cells against the built-in glyphs.
    font_metrics_init();
    palettes_init();
}

void WindowProgramTest::TearDown() {
    // This runs before the fixture's members are destroyed, so the program is gone before the
    // server, client and scratch directory are.
    program_.reset();
}

void WindowProgramTest::start_program(const std::string& executable,
                                      const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment,
                                      const std::string& title) {
    // The server's DISPLAY entry comes first and the caller's entries follow it.
    std::vector<std::string> env{server.display_env()};
    env.insert(env.end(), environment.begin(), environment.end());
    program_ = std::make_unique<ChildProcess>(executable, args, env);
    // This uses the default 10-second wait; 0 means no window appeared or it could not be moved to
    // the top left.
    window_ = wait_for_program_window(client, title);
    ASSERT_NE(window_, 0ul) << "no window titled " << title << " on the screen";
}

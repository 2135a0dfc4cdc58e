// An example executable in its real window on a private X server, read through
// screenshots and typed at with XTest: what the window tests of the text examples share.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/game/game_script.h"
#include "tests/support/child_process.h"
#include "tests/support/window_fixture.h"

class ExampleWindow : public GameScreen {
public:
    // Starts binary with args and environment (added to its DISPLAY) on server and waits
    // for its window; name is the program's name in failure messages.
    ExampleWindow(XvfbServer& server, XClient& client, const std::string& binary,
                  const std::string& name, const std::vector<std::string>& args = {},
                  const std::vector<std::string>& environment = {});

    ScreenText read() override;
    bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) override;
    void type(const std::string& text) override;
    // Throws, with the screen as shown, unless ok.
    void require(bool ok, const std::string& what) override;
    void check_screen(const std::string&) override {}

    // Asks the window to close, as its close button does.
    void close();
    // Expects the program to end within wait_ms, with exit code 0.
    void expect_exit_code_zero(int wait_ms = 10000);

private:
    XvfbServer& server_;
    XClient& client_;
    std::string name_;
    std::unique_ptr<ChildProcess> program_;
    unsigned long window_ = 0;
};

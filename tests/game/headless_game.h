// The game played in the headless driver: a GameScreen over a scenario's session, what
// only a scenario can do (save a screen for the test, close the window, wait for the
// end), and the test side that runs such a scenario and checks what it left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/headless_driver.h"
#include "tests/game/game_script.h"

class HeadlessGame : public GameScreen {
public:
    explicit HeadlessGame(HeadlessSession& session) : session_(session) {}

    ScreenText read() override;
    bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) override;
    void type(const std::string& text) override;
    void require(bool ok, const std::string& what) override;
    // Saves the screen for the test that started the scenario.
    void check_screen(const std::string& name) override { save_screen(name); }

    // Saves the screen shown now (countdown digits masked unless exact) under name, for
    // the test to compare with its golden file.
    void save_screen(const std::string& name, bool exact_countdown = false);

    // As a window close would: the exit sequence ends the process.
    void close_window();

    // Waits up to wait_ms for the process to end; fails with otherwise when it does not.
    [[noreturn]] void expect_the_end(const std::string& otherwise, int wait_ms = HEADLESS_WAIT_MS);

    HeadlessSession& session() { return session_; }

private:
    HeadlessSession& session_;
};

// Runs scenario name with args and checks that the game ended with exit code 0, that every
// line in said was written by it, and that each screen it saved matches its golden file.
void expect_game_scenario(const std::string& name, const std::vector<std::string>& said,
                          const std::vector<std::string>& screens,
                          const std::vector<std::string>& args = {});

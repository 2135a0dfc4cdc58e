// gravewick.exe, the Windows build of the game, under Wine in a private X server, as a
// GameScreen: read through screenshots of its client area and typed at with real key
// presses, like the Linux executable in window_game.h.
//
// Where the executable and the Wine prefix are comes from the environment that
// tools/test_windows.sh sets: GRAVEWICK_WINDOWS_EXE (the .exe) and WINEPREFIX (a prefix
// made by tools/windows/wine_env.sh, whose windows go unmanaged). Without them there is
// nothing to run, and the tests skip.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/game/game_script.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb.h"

// The path of gravewick.exe, or empty when the Windows build is not at hand.
std::string windows_executable();

class WineGame : public GameScreen {
public:
    // Starts gravewick.exe with args under Wine on server and waits for its window.
    WineGame(XvfbServer& server, XClient& client, const std::vector<std::string>& args = {});
    // Ends the program and the Wine server of the prefix, if they still run.
    ~WineGame() override;

    ScreenText read() override;
    bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) override;
    void type(const std::string& text) override;
    void require(bool ok, const std::string& what) override;
    void check_screen(const std::string& name) override;

    // Answers the message box titled title with the key named by keysym_name: waits for
    // the box, clicks on its text and presses the key, until the box goes. Wine gives the
    // X focus to a box that the program's other thread raises over its window but leaves
    // it inactive, so that keys go nowhere until the box is clicked; the click lands on
    // the text, which no button shares. False when no box came or it stayed.
    bool answer_box(const std::string& title, const std::string& keysym_name);
    // Asks the window to close, as a window manager's close button does.
    void close();
    // Waits at most wait_ms for the process to end and returns how it ended.
    ChildResult finish(int wait_ms);
    // The size of the client area.
    void size(int* width, int* height);

    unsigned long frame() const { return frame_; }

private:
    void press_on(unsigned long window, const std::string& keysym_name);

    XvfbServer& server_;
    XClient& client_;
    std::unique_ptr<ChildProcess> game_;
    // Wine's top-level window, which carries the title and takes the close request, and
    // the client area inside it, which the game draws on.
    unsigned long frame_ = 0;
    unsigned long client_area_ = 0;
};

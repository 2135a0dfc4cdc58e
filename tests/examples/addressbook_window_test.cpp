// The addressbook executable in its real window on a private X server, used with real key
// presses and read back from screenshots: two entries added, the program ended and started
// again, and the entries listed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/e2e/screenshot.h"
#include "tests/examples/addressbook_script.h"
#include "tests/support/child_process.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int32_t SCREEN_FONT = 16;
constexpr int WINDOW_WAIT_MS = 20000;
constexpr int EXIT_WAIT_MS = 10000;

// The addressbook executable in its window, read through screenshots, typed at with XTest.
class BookWindow : public GameScreen {
public:
    BookWindow(XvfbServer& server, XClient& client) : server_(server), client_(client) {
        program_ = std::make_unique<ChildProcess>(ADDRESSBOOK_BINARY, std::vector<std::string>{},
                                                  std::vector<std::string>{server.display_env()});
        window_ = wait_for_program_window(client, "Untitled", WINDOW_WAIT_MS);
        require(window_ != 0, "a window titled Untitled, moved onto the screen");
    }

    ScreenText read() override {
        Screenshot shot;
        std::string error;
        if (!take_screenshot(server_.display_name(), window_, &shot, &error)) return {};
        return read_screenshot(shot, SCREEN_FONT);
    }
    bool wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) override {
        Screenshot shot;
        return wait_for_screenshot(
            server_.display_name(), window_,
            [&](const Screenshot& taken) { return done(read_screenshot(taken, SCREEN_FONT)); },
            timeout_ms, &shot);
    }
    void type(const std::string& text) override {
        for (const char c : text)
            require(client_.press_key(window_, keysym_of_character(c)),
                    "pressing " + keysym_of_character(c));
    }
    void require(bool ok, const std::string& what) override {
        if (ok) return;
        std::string shown;
        const ScreenText screen = window_ != 0 ? read() : ScreenText{};
        for (int32_t row = 1; row <= screen.rows; ++row)
            shown += "|" + screen.row_text(row) + "|\n";
        throw std::runtime_error("addressbook in its window failed: " + what + "\nscreen:\n" +
                                 shown);
    }
    void check_screen(const std::string&) override {}

    void close() { client_.send_delete_window(window_); }
    void expect_exit_code_zero() {
        const ChildResult result = program_->wait(EXIT_WAIT_MS);
        EXPECT_TRUE(result.exited) << "still running after " << EXIT_WAIT_MS << " ms\n"
                                   << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

private:
    XvfbServer& server_;
    XClient& client_;
    std::unique_ptr<ChildProcess> program_;
    unsigned long window_ = 0;
};

using AddressBookInWindow = WindowProgramTest;

// The key presses type lower-case letters and digits: what a keysym name covers plainly.
TEST_F(AddressBookInWindow, EntriesAddedWithRealKeysAreListedAfterARestart) {
    // The program keeps its book in the directory of its executable.
    const std::string book_file =
        (std::filesystem::path(ADDRESSBOOK_BINARY).parent_path() / "ADDRESS.DAT").string();
    std::remove(book_file.c_str());
    {
        BookWindow window(server, client);
        AddressBookUser user(window);
        user.add("grace hopper", "5550142", 1);
        user.add("edsger dijkstra", "5550172", 2);
        user.quit();
        window.expect_exit_code_zero();
    }
    BookWindow window(server, client);
    AddressBookUser user(window);
    user.choose("L", " 2 entries.");
    EXPECT_TRUE(user.shows(" 1 grace hopper - 5550142"));
    EXPECT_TRUE(user.shows(" 2 edsger dijkstra - 5550172"));
    user.quit();
    window.expect_exit_code_zero();
    std::remove(book_file.c_str());
}

}  // namespace

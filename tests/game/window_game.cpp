/*
 * Drives the real gravewick executable in a window on a private X server for the game's tests. The
 * constructor starts the child with the server's display added to its environment and waits for
 * its window. Every later call goes through that window id: reads are screenshots decoded with
 * GAME_FONT, and typing is XTest key presses. require turns any failed step into an exception that
 * carries the screen as text. expect_exit_code_zero collects the child's result at the end.
 */
#include "tests/game/window_game.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/e2e/screenshot.h"

namespace {

constexpr int32_t GAME_FONT = 16;

// The keysym of the key that types character c; the game upper-cases what it reads, and
// a lower-case letter needs no Shift.
std::string keysym_of(char c) {
    // For example, 'Q' is sent as the keysym of 'q'. All other characters pass through unchanged.
    return keysym_of_character(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
}

}  // namespace

std::vector<std::string> faster_clock_environment(int factor) {
    // faketime's "+0 x" form keeps the current time and runs the clock factor times as fast. The
    // MT library is faketime's build for multithreaded programs.
    return {"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1",
            "FAKETIME=+0 x" + std::to_string(factor),
            // The sanitizers' runtime would otherwise insist on being loaded first.
            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"};
}

WindowGame::WindowGame(XvfbServer& server, XClient& client,
                       const std::vector<std::string>& extra_env,
                       const std::vector<std::string>& args)
    : server_(server), client_(client) {
    std::vector<std::string> env{server.display_env()};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    game_ = std::make_unique<ChildProcess>(GRAVEWICK_BINARY, args, env);
    // window_ stays 0 if no window titled Untitled appears within GAME_WAIT_MS, and the next check
    // turns that into a failure.
    window_ = wait_for_program_window(client, "Untitled", GAME_WAIT_MS);
    require(window_ != 0, "a window titled Untitled, moved onto the screen");
}

ScreenText WindowGame::read() {
    Screenshot shot;
    std::string error;
    // A failed screenshot yields an empty ScreenText, and the error text is dropped.
    if (!take_screenshot(server_.display_name(), window_, &shot, &error)) return {};
    return read_screenshot(shot, GAME_FONT);
}

bool WindowGame::wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) {
    Screenshot shot;
    // Each screenshot taken while waiting is decoded with the same font and handed to done.
    return wait_for_screenshot(
        server_.display_name(), window_,
        [&](const Screenshot& taken) { return done(read_screenshot(taken, GAME_FONT)); },
        timeout_ms, &shot);
}

void WindowGame::type(const std::string& text) {
    for (const char c : text)
        press(keysym_of(c));
}

void WindowGame::press(const std::string& keysym_name) {
    require(client_.press_key(window_, keysym_name), "pressing " + keysym_name);
}

void WindowGame::send_keys(const std::vector<std::string>& keysym_names) {
    // key_event names no window, so the window is focused once first. Each key is then sent as a
    // press followed by a release.
    client_.focus_window(window_);
    for (const std::string& name : keysym_names) {
        require(client_.key_event(name, true) && client_.key_event(name, false), "sending " + name);
    }
}

void WindowGame::require(bool ok, const std::string& what) {
    if (ok) return;
    std::string shown;
    // With no window yet, as when the constructor's own check fails, no screenshot is attempted.
    const ScreenText screen = window_ != 0 ? read() : ScreenText{};
    for (int32_t row = 1; row <= screen.rows; ++row)
        shown += "|" + screen.row_text(row) + "|\n";
    throw std::runtime_error("the game in its window failed: " + what + "\nscreen:\n" + shown);
}

void WindowGame::check_screen(const std::string& name) {
    // Unlike the headless save, this compares at once and always masks the countdown digits.
    expect_golden(without_countdown_digits(read()), "game/data/" + name + ".txt");
}

void WindowGame::size(int* width, int* height) {
    client_.client_size(window_, width, height);
}

void WindowGame::close() {
    client_.send_delete_window(window_);
}

void WindowGame::expect_exit_code_zero(int wait_ms) {
    const ChildResult result = game_->wait(wait_ms);
    EXPECT_TRUE(result.exited) << "still running after " << wait_ms << " ms\n" << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

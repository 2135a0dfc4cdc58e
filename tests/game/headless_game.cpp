/*
 * Plays the game's scenarios in the headless driver and checks them from the test side.
 * HeadlessGame answers GameScreen by forwarding reads, waits, typing and checks to the scenario's
 * HeadlessSession. It adds what only a scenario does: saving a screen, closing the window and
 * waiting for the process to end. Saved screens pass between the two sides through files: the
 * scenario writes each one to the directory named by GRAVEWICK_GAME_SCREENS. expect_game_scenario
 * sets that variable for the child, then checks the exit code and output and compares each saved
 * file with its golden file.
 */
#include "tests/game/headless_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "runtime/core/lifecycle.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "tests/e2e/cue_files.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"

namespace {

// The flood of keys takes about 105 s under the race detector on a two-core machine.
constexpr int SCENARIO_TIMEOUT_MS = 230000;

// The environment variable through which a scenario learns where to save its screens.
constexpr char SCREENS_DIRECTORY_VARIABLE[] = "GRAVEWICK_GAME_SCREENS";

}  // namespace

ScreenText HeadlessGame::read() {
    // Presents first, so the returned text includes whatever the game drew since the last present.
    session_.present();
    return session_.screen();
}

bool HeadlessGame::wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) {
    return session_.wait_for_screen(done, timeout_ms);
}

void HeadlessGame::type(const std::string& text) {
    session_.type(text);
}

void HeadlessGame::require(bool ok, const std::string& what) {
    session_.require(ok, what);
}

void HeadlessGame::save_screen(const std::string& name, bool exact_countdown) {
    const char* directory = std::getenv(SCREENS_DIRECTORY_VARIABLE);
    // Without the variable, this check fails with the given message.
    require(directory != nullptr, "a directory for the screens");
    const ScreenText screen = read();
    // Binary mode writes the bytes exactly as golden_text produced them, so the test compares the
    // same bytes.
    std::ofstream out(std::string(directory) + "/" + name + ".txt", std::ios::binary);
    out << golden_text(exact_countdown ? screen : without_countdown_digits(screen));
    // The stream's state after the write reports a failed open as well as a failed write.
    require(static_cast<bool>(out), "saving screen " + name);
}

void HeadlessGame::close_window() {
    // Sets bit 1 of close_request and leaves any other bits as they were.
    close_request.fetch_or(1, std::memory_order_acq_rel);
}

void HeadlessGame::expect_the_end(const std::string& otherwise, int wait_ms) {
    // The exit sequence ends the process from the housekeeping thread meanwhile.
    platform_sleep_ms(wait_ms);
    // Reached only if the process outlived wait_ms. platform_exit then ends it with
    // HEADLESS_CHECK_FAILED, which keeps the [[noreturn]] promise even if require returns.
    require(false, otherwise);
    platform_exit(HEADLESS_CHECK_FAILED);
}

void expect_game_scenario(const std::string& name, const std::vector<std::string>& said,
                          const std::vector<std::string>& screens,
                          const std::vector<std::string>& args) {
    // Each run gets a fresh directory, so screens left by other runs cannot be compared by
    // mistake.
    const ScratchDirectory scratch("gravewick-game");
    ASSERT_TRUE(scratch.ok());
    const std::string& directory = scratch.path();
    const ChildResult result =
        run_scenario(name, args, {std::string(SCREENS_DIRECTORY_VARIABLE) + "=" + directory},
                     SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // The trailing newline makes each entry match the end of an output line.
    for (const std::string& line : said)
        EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << line << "\n"
                                                                      << result.output;
    for (const std::string& screen : screens) {
        SCOPED_TRACE(screen);
        expect_golden_text(read_file(directory + "/" + screen + ".txt"),
                           "game/data/" + screen + ".txt");
    }
}

// The filebrowser example in the headless driver: started in a scratch directory, it
// lists it, makes, enters and removes a directory, renames and deletes files, runs a
// command with its exit code, and reports every failure with its number and message;
// the last screen is checked as a golden screen and the files on disk afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "examples/filebrowser/filebrowser.h"
#include "tests/examples/filebrowser_script.h"
#include "tests/game/headless_game.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr const char* GOLDEN_FILE = "examples/data/filebrowser_session.txt";
constexpr const char* SCREEN_VARIABLE = "GRAVEWICK_BROWSER_SCREEN";
constexpr const char* START_VARIABLE = "GRAVEWICK_BROWSER_START";

namespace fs = std::filesystem;

// The screen without the prompt row and what is below it, where the line editor's cursor
// blinks: those rows become blanks in the colours of the first cell.
ScreenText without_cursor_rows(ScreenText screen) {
    int32_t prompt = screen.rows;
    while (prompt > 1 && !screen.row_text(prompt).starts_with("Choice?"))
        --prompt;
    const ScreenCell blank{' ', screen.cell(1, 1).fg, screen.cell(1, 1).bg};
    for (int32_t row = prompt; row <= screen.rows; ++row) {
        for (int32_t column = 1; column <= screen.columns; ++column)
            screen.cell(row, column) = blank;
    }
    return screen;
}

void browse(HeadlessSession& session) {
    HeadlessGame game(session);
    FileBrowserUser user(game);
    const std::string start = std::getenv(START_VARIABLE);
    user.wait_for_menu();
    user.choose("M", {{"New directory? ", "box"}}, "Done.");
    user.choose("m", {{"New directory? ", "box"}}, "Error 75: Path/File access error");
    user.choose("C", {{"Directory? ", "missing"}}, "Error 76: Path not found");
    user.choose("C", {{"Directory? ", "box"}}, "Done.");
    user.choose("S", {{"Command? ", "echo inside > made.txt"}}, "Exit code 0");
    user.choose("C", {{"Directory? ", ".."}}, "Done.");
    user.choose("R", {{"Remove directory? ", "box"}}, "Error 75: Path/File access error");
    user.choose("D", {{"Delete files? ", "box/*.*"}}, "Done.");
    user.choose("R", {{"Remove directory? ", "box"}}, "Done.");
    user.choose("R", {{"Remove directory? ", "box"}}, "Error 76: Path not found");
    user.choose("N", {{"Old name? ", "notes.txt"}, {"New name? ", "memo.txt"}}, "Done.");
    user.choose("N", {{"Old name? ", "notes.txt"}, {"New name? ", "memo.txt"}},
                "Error 53: File not found");
    user.choose("D", {{"Delete files? ", "*.log"}}, "Done.");
    user.choose("D", {{"Delete files? ", "*.log"}}, "Error 53: File not found");
    user.choose("S", {{"Command? ", "exit 3"}}, "Exit code 3");
    user.choose("L", {}, "Done.");
    std::ofstream(std::getenv(SCREEN_VARIABLE))
        << golden_text(without_cursor_rows(with_fixed_rows(session.screen(), start)));
    user.quit();
    game.expect_the_end("the key at the closing prompt did not end the program");
}

SCENARIO(filebrowser_session) {
    run_headless(filebrowser_main, browse, args);
}

TEST(FileBrowserHeadless, TypedNamesChangeTheDirectoryAndEveryFailureIsReported) {
    ScratchDirectory scratch("gravewick-browser");
    ASSERT_TRUE(scratch.ok());
    for (const char* name : {"notes.txt", "old.log", "other.log", "readme"})
        std::ofstream(scratch.file(name)) << name;
    ScratchDirectory screens("gravewick-browser-screen");
    const std::string screen_file = screens.file("screen.txt");
    const ChildResult result = run_scenario("filebrowser_session", {scratch.path()},
                                            {std::string(SCREEN_VARIABLE) + "=" + screen_file,
                                             std::string(START_VARIABLE) + "=" + scratch.path()},
                                            60000);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(fs::exists(scratch.file("memo.txt")));
    EXPECT_FALSE(fs::exists(scratch.file("notes.txt")));
    EXPECT_FALSE(fs::exists(scratch.file("old.log")));
    EXPECT_FALSE(fs::exists(scratch.file("box")));
    EXPECT_TRUE(fs::exists(scratch.file("readme")));
    std::ifstream in(screen_file);
    const std::string screen{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(screen.empty()) << result.output;
    expect_golden_text(screen, GOLDEN_FILE);
}

}  // namespace

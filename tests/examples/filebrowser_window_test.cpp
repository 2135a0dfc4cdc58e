// The filebrowser executable in its real window on a private X server, used with real key
// presses: a directory made, a file renamed, a command run, the listing read back; then
// the window closed while a command waits for a child, which ends the program with exit
// code 0 at once and hangs up the child.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/examples/example_window.h"
#include "tests/examples/filebrowser_script.h"
#include "tests/support/wall_clock.h"
#include "tests/support/window_fixture.h"

namespace {

// The bound on the program's end after the close request, and how long the test waits
// for the things the program's child does by itself.
constexpr int CLOSE_EXIT_MS = 2000;
constexpr int CHILD_WAIT_MS = 10000;

using FileBrowserInWindow = WindowProgramTest;

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_script(const std::string& path, const std::string& body) {
    std::ofstream(path) << body;
    chmod(path.c_str(), 0755);
}

// Whether process pid has ended: gone, or a zombie nobody has reaped yet.
bool process_ended(const std::string& pid) {
    const std::string stat = contents_of("/proc/" + pid + "/stat");
    if (stat.empty()) return true;
    const size_t state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] == 'Z';
}

bool wait_until(const std::function<bool()>& done) {
    const int64_t deadline = now_ms() + CHILD_WAIT_MS;
    while (!done()) {
        if (now_ms() > deadline) return false;
        sleep_ms(20);
    }
    return true;
}

bool any_row_starts(const ScreenText& screen, const std::string& text) {
    for (int32_t row = 1; row <= screen.rows; ++row) {
        if (screen.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
}

TEST_F(FileBrowserInWindow, TypedNamesWorkAndClosingTheWindowDuringACommandEndsBoth) {
    const std::string directory = scratch_.path();
    std::ofstream(directory + "/notes.txt") << "notes";
    write_script(directory + "/envlist", "env > env.txt\n");
    write_script(directory + "/sleeper", "echo $$ > sleeper.pid\nexec sleep 30\n");

    ExampleWindow window(server, client, FILEBROWSER_BINARY, "filebrowser", {directory});
    FileBrowserUser user(window);
    user.wait_for_menu();
    user.choose("m", {{"New directory? ", "box"}}, "Done.");
    user.choose("n", {{"Old name? ", "notes.txt"}, {"New name? ", "memo.txt"}}, "Done.");
    user.choose("s", {{"Command? ", "sh envlist"}}, "Exit code 0");
    user.choose("l", {}, "Done.");
    const ScreenText listed = window.read();
    EXPECT_TRUE(any_row_starts(listed, "BOX         <DIR> ")) << "the new directory listed";
    EXPECT_TRUE(any_row_starts(listed, "MEMO    .TXT      ")) << "the renamed file listed";
    EXPECT_TRUE(std::filesystem::exists(directory + "/memo.txt"));
    const std::string environment = contents_of(directory + "/env.txt");
    EXPECT_NE(environment.find("PATH="), std::string::npos);
    if (std::getenv("LP_NUM_THREADS") == nullptr) {
        EXPECT_EQ(environment.find("LP_NUM_THREADS="), std::string::npos)
            << "the renderer's setting stays the program's own";
    }

    user.answer("Choice? ", "s");
    user.answer("Command? ", "sh sleeper");
    ASSERT_TRUE(wait_until([&] { return !contents_of(directory + "/sleeper.pid").empty(); }))
        << "the command started";
    std::string pid = contents_of(directory + "/sleeper.pid");
    pid = pid.substr(0, pid.find('\n'));
    EXPECT_FALSE(process_ended(pid)) << "the child runs while the program waits";

    window.close();
    window.expect_exit_code_zero(CLOSE_EXIT_MS);
    EXPECT_TRUE(wait_until([&] { return process_ended(pid); }))
        << "the child is hung up when the window closes";
}

}  // namespace

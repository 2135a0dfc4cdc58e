// The shell statements in the running runtime: while a child runs the display composes
// one last frame and rests, keys still reach the keyboard buffer, and a close request
// ends the wait, hangs up the child and ends the process with exit code 0.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/lifecycle.h"
#include "runtime/files/files.h"
#include "runtime/files/shell.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/process/process.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/headless_driver.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/wall_clock.h"

namespace {

// The bound for a whole scenario run in its child process.
constexpr int SCENARIO_TIMEOUT_MS = 60000;
// The bound for each poll in the script and in the tests below.
constexpr int WAIT_MS = 10000;
// How long the script watches for a frame that must not come while the child runs.
constexpr int QUIET_MS = 500;
constexpr const char* DIRECTORY_VARIABLE = "GRAVEWICK_SHELL_DIRECTORY";

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void print_line(const std::string& text) {
    StrDesc* s = string_from_cstring(text.c_str());
    print_string(s, WITH_LINE_END);
    string_free(s);
}

// Waits until the housekeeping thread has answered the wait for a child.
bool wait_for_rest() {
    const int64_t deadline = now_ms() + WAIT_MS;
    // Polls every 5 ms, and gives up with false once WAIT_MS has passed.
    while (shell_wait_state.load() != -1) {
        if (now_ms() > deadline) return false;
        sleep_ms(5);
    }
    return true;
}

bool wait_for_file(const std::string& path) {
    const int64_t deadline = now_ms() + WAIT_MS;
    while (!std::filesystem::exists(path)) {
        if (now_ms() > deadline) return false;
        sleep_ms(5);
    }
    return true;
}

// Whether process pid has ended: gone, or a zombie nobody has reaped yet.
bool process_ended(const std::string& pid) {
    const std::string stat = contents_of("/proc/" + pid + "/stat");
    // With the process gone the /proc file cannot be read, and the empty contents count as ended.
    if (stat.empty()) return true;
    // The state follows the last ')' and one space, because the command name in parentheses may
    // itself hold ')' or spaces; for "12 (sleep) Z 1" the ')' is at index 9 and 'Z' at index 11.
    const size_t state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] == 'Z';
}

// Runs as the program under test: the child creates "started", loops until "go" appears and exits
// with 5; the program then prints the exit code and the key typed meanwhile, and ends on a further
// key.
void wait_for_go(int32_t /*argument*/) {
    std::filesystem::current_path(std::getenv(DIRECTORY_VARIABLE));
    print_line("waiting");
    StrDesc* command =
        string_from_cstring("touch started; while [ ! -e go ]; do sleep 0.01; done; exit 5");
    const int32_t code = shell_function(command);
    string_free(command);
    // The number text begins with a space, so code 5 prints as "exit code 5".
    print_line("exit code" + std::string(string_view_of(number_to_text_int32(code))));
    StrDesc* key = read_key();
    print_line("key " + std::string(string_view_of(key)));
    // read_key returns an empty string while no key is waiting, so this loop spins until a key
    // arrives.
    while (string_view_of(read_key()).empty()) {
    }
    end_program();
}

void watch_the_rest(HeadlessSession& session) {
    const std::string directory = std::getenv(DIRECTORY_VARIABLE);
    session.require(session.wait_for_row(1, "waiting"), "the line before the command");
    session.require(wait_for_file(directory + "/started"), "the child started");
    session.require(wait_for_rest(), "the display at rest while the child runs");
    // A frame within QUIET_MS while the child still runs fails the scenario.
    session.require(!session.wait_for_new_frame(QUIET_MS), "no frame while the child runs");
    // The key is typed while the shell statement is still waiting, to show that keys still reach
    // the keyboard buffer.
    session.type("k");
    // The temporary stream creates an empty "go" file, which ends the child's loop.
    std::ofstream(directory + "/go");
    session.require(session.wait_for_row(2, "exit code 5"), "the child's exit code");
    session.require(session.wait_for_row(3, "key k"), "the key typed while the child ran");
    scenario_say("rested and resumed");
    // The first space ends the key loop in wait_for_go; the closing prompt then appears on row 25,
    // and the second space answers it.
    session.type(" ");
    session.require(session.wait_for_row(25, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

SCENARIO(shell_display_rests) {
    run_headless(wait_for_go, watch_the_rest);
}

void wait_for_a_long_child(int32_t /*argument*/) {
    std::filesystem::current_path(std::getenv(DIRECTORY_VARIABLE));
    // The shell writes its own pid and then execs sleep, so child.pid holds the pid of the sleep
    // itself.
    StrDesc* command = string_from_cstring("sh -c 'echo $$ > child.pid; exec sleep 30'");
    shell_command(command, GIVEN);
    string_free(command);
    print_line("the wait ended");
    while (string_view_of(read_key()).empty()) {
    }
    end_program();
}

void close_during_the_wait(HeadlessSession& session) {
    const std::string directory = std::getenv(DIRECTORY_VARIABLE);
    session.require(wait_for_file(directory + "/child.pid"), "the child started");
    session.require(wait_for_rest(), "the display at rest while the child runs");
    scenario_say("closing");
    // The close request is made only once the display rests, so it arrives while the shell
    // statement is waiting.
    close_request.store(1);
}

SCENARIO(shell_close_during_wait) {
    run_headless(wait_for_a_long_child, close_during_the_wait);
}

TEST(ShellInTheRuntime, TheDisplayRestsWhileAChildRunsAndKeysStillArrive) {
    ScratchDirectory scratch("gravewick-shell-rest");
    ASSERT_TRUE(scratch.ok());
    const ChildResult result =
        run_scenario("shell_display_rests", {},
                     {std::string(DIRECTORY_VARIABLE) + "=" + scratch.path()}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("rested and resumed"), std::string::npos) << result.output;
}

TEST(ShellInTheRuntime, ACloseRequestEndsTheWaitTheChildAndTheProcess) {
    ScratchDirectory scratch("gravewick-shell-close");
    ASSERT_TRUE(scratch.ok());
    const ChildResult result =
        run_scenario("shell_close_during_wait", {},
                     {std::string(DIRECTORY_VARIABLE) + "=" + scratch.path()}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("closing"), std::string::npos) << result.output;
    // The wait must end through the close, never through the child returning, so this line is
    // never printed.
    EXPECT_EQ(result.output.find("the wait ended"), std::string::npos) << result.output;
    std::string pid = contents_of(scratch.file("child.pid"));
    // Keeps only the first line of the file, the pid without its newline.
    pid = pid.substr(0, pid.find('\n'));
    ASSERT_FALSE(pid.empty());
    const int64_t deadline = now_ms() + WAIT_MS;
    // The child may take a moment to die after the hang-up, so the test polls every 10 ms until
    // WAIT_MS.
    while (!process_ended(pid) && now_ms() < deadline)
        sleep_ms(10);
    EXPECT_TRUE(process_ended(pid)) << "the child is hung up";
}

}  // namespace

// The shell statements on Windows (under Wine in the cross build): exit codes through the
// interpreter, a built-in word with redirection, a quoted program path with spaces, the
// errors of a missing command, and a child that runs on after a statement that does not
// wait.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/files/files.h"
#include "runtime/files/shell.h"
#include "tests/files/shell_fixture.h"

namespace {

constexpr int CHILD_WAIT_MS = 20000;

class ShellWin32 : public ShellTest {
protected:
    static bool wait_for_file(const std::string& name) {
        for (int waited = 0; waited < CHILD_WAIT_MS; waited += 20) {
            if (std::filesystem::exists(name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(ShellWin32, TheFunctionFormsGiveTheChildsExitCode) {
    std::filesystem::create_directory("my dir");
    write_file("my dir\\six it.bat", "@exit /b 6\r\n");
    struct Case {
        const char* command;
        int32_t exit_code;
    };
    const Case cases[] = {
        {"exit 3", 3},
        {"cmd /c exit 4", 4},
        {"ver", 0},
        {"\"my dir\\six it.bat\" one two", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(function_hidden(c.command), c.exit_code) << c.command;
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(shell_available, 1) << "the probe started cmd.exe";
    EXPECT_EQ(shell_wait_state.load(), 0);
}

TEST_F(ShellWin32, ABuiltInWordWithRedirectionRunsThroughTheInterpreter) {
    hidden("echo made> made.txt", SHELL_COMMAND_GIVEN);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(contents("made.txt"), "made\r\n");
}

TEST_F(ShellWin32, HiddenFormsWithoutACommandAreIllegalFunctionCalls) {
    EXPECT_EQ(function_hidden(""), SHELL_NOT_STARTED);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    hidden("", SHELL_COMMAND_GIVEN);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
}

TEST_F(ShellWin32, ANonWaitingChildRunsOnAfterTheStatement) {
    // The child waits for the test's go-ahead, so it is certainly still running when the
    // statement has returned.
    write_file("later.bat",
               "@echo off\r\n:wait\r\nif not exist go.txt goto wait\r\n"
               "echo ran> ran.txt\r\n");
    hidden("later.bat", SHELL_COMMAND_GIVEN | SHELL_HIDDEN_NO_WAIT);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_FALSE(std::filesystem::exists("ran.txt")) << "returned before the child ended";
    write_file("go.txt", "");
    EXPECT_TRUE(wait_for_file("ran.txt"));
}

}  // namespace

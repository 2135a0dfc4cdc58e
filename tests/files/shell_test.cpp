// The shell statements with real commands in a scratch directory: exit codes, built-ins
// and redirection through the interpreter, a quoted program path with spaces, the hidden
// forms' silence, the errors of a missing command, and children that run on after a
// statement that does not wait.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "runtime/display/window.h"
#include "runtime/files/files.h"
#include "runtime/files/shell.h"
#include "runtime/platform/shell.h"
#include "tests/files/shell_fixture.h"
#include "tests/support/wall_clock.h"

namespace {

// How long a test waits for a child that runs on by itself.
constexpr int CHILD_WAIT_MS = 10000;

class Shell : public ShellTest {
protected:
    // Makes name in the scratch directory a program that runs script.
    void write_program(const std::string& name, const std::string& script) {
        // Mode 0755 lets the script run as ./name through its shebang line.
        write_file(name, "#!/bin/sh\n" + script);
        chmod(name.c_str(), 0755);
    }
    // Waits until name exists; false after CHILD_WAIT_MS.
    static bool wait_for_file(const std::string& name) {
        const int64_t deadline = now_ms() + CHILD_WAIT_MS;
        // Polls every 10 ms, and gives up with false once CHILD_WAIT_MS has passed.
        while (access(name.c_str(), F_OK) != 0) {
            if (now_ms() > deadline) return false;
            sleep_ms(10);
        }
        return true;
    }
};

// Runs body with the process's standard output and error going to the file at path.
template <typename Body>
void with_output_to(const std::string& path, Body body) {
    // Flushes stdio first, so output buffered before the redirection cannot land in the file.
    fflush(stdout);
    fflush(stderr);
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    // The file stays open through both dup2 copies, so the original descriptor can be closed;
    // children started in body inherit descriptors 1 and 2 and write into the file.
    close(file);
    body();
    // The saved descriptors are put back and then closed, leaving the process's streams as they
    // were before.
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);
}

// Runs body with standard input from the null device: no terminal for an interpreter.
template <typename Body>
void without_terminal(Body body) {
    const int saved_in = dup(STDIN_FILENO);
    const int null_device = open("/dev/null", O_RDONLY);
    // The null device is duplicated onto standard input, and the extra descriptor is closed.
    dup2(null_device, STDIN_FILENO);
    close(null_device);
    body();
    dup2(saved_in, STDIN_FILENO);
    close(saved_in);
}

TEST_F(Shell, TheFunctionFormsGiveTheChildsExitCode) {
    write_program("seven", "exit 7\n");
    struct Case {
        const char* command;
        int32_t exit_code;
    };
    // clang-format off
    const Case cases[] = {
        {"true",                              0},
        {"false",                             1},
        {"exit 3",                            3},
        {"./seven",                           7},
        {"./seven with parameters",           7},
        {"test -d . && exit 4 || exit 5",     4},
        {"kill -TERM $$",                     CHILD_SIGNAL_EXIT_BASE + 15},
        {"no-such-program-anywhere",          127},
        {"./no-such-program-here",            127},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(function(c.command), c.exit_code) << c.command;
        EXPECT_EQ(function_hidden(c.command), c.exit_code) << c.command << " (hidden)";
        EXPECT_EQ(take_error(), 0u) << c.command;
    }
    // After these cases the probe has found /bin/sh and the wait state is back at 0.
    EXPECT_EQ(shell_available, 1) << "the probe found /bin/sh";
    EXPECT_EQ(shell_wait_state.load(), 0) << "the wait is over";
}

TEST_F(Shell, BuiltInsPipesAndRedirectionRunThroughTheInterpreter) {
    std::filesystem::create_directory("sub");
    command("echo made > made.txt");
    // The cd happens only in the child's shell, so the pwd output is written one level up, into
    // the scratch directory.
    command("cd sub && pwd > ../where.txt");
    command("printf 'b\\na\\n' | sort > sorted.txt");
    // The quotes keep the two spaces, and >> appends to the file written by the first command.
    command("X='quoted  spaces'; echo \"$X\" >> made.txt");
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(contents("made.txt"), "made\nquoted  spaces\n");
    EXPECT_EQ(contents("where.txt"), scratch.path() + "/sub\n");
    EXPECT_EQ(contents("sorted.txt"), "a\nb\n");
}

TEST_F(Shell, AQuotedProgramPathWithSpacesIsSplitOnlyAfterItsClosingQuote) {
    std::filesystem::create_directory("my programs");
    // "$0.out" places each record next to the program, named after the program's path.
    write_program("my programs/record args", "printf '[%s]' \"$@\" > \"$0.out\"\n");
    struct Case {
        const char* command;
        const char* recorded;
    };
    const Case cases[] = {
        {"\"my programs/record args\" one two", "[one][two]"},
        {"\"./my programs/record args\"", "[]"},
        {"my programs/record args", "[]"},  // the whole command names the program
        {"\"my programs/record args\" 'a b' c", "[a b][c]"},
    };
    for (const Case& c : cases) {
        // The old record is removed first, so a stale file cannot make a case pass.
        std::filesystem::remove("my programs/record args.out");
        EXPECT_EQ(function(c.command), 0) << c.command;
        EXPECT_EQ(contents("my programs/record args.out"), c.recorded) << c.command;
    }
}

TEST_F(Shell, HiddenFormsAreSilentAndShownFormsShareTheStandardStreams) {
    with_output_to("output.txt", [&] {
        function_hidden("echo hidden-function; echo hidden-error >&2");
        hidden("echo hidden-statement", SHELL_COMMAND_GIVEN);
        hidden("cat", SHELL_COMMAND_GIVEN);  // reads the null device, ends at once
        function("echo shown-function; echo shown-error >&2");
        command("echo shown-statement");
    });
    // Only the shown forms reach the file, the standard output and error lines in the order they
    // were written.
    EXPECT_EQ(contents("output.txt"), "shown-function\nshown-error\nshown-statement\n");
}

TEST_F(Shell, HiddenFormsWithoutACommandAreIllegalFunctionCalls) {
    // A hidden form with an empty command is not started, and it raises an illegal function call.
    EXPECT_EQ(function_hidden(""), SHELL_NOT_STARTED);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    hidden("", SHELL_COMMAND_GIVEN);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL) << "empty";
    // Flags of 0 lack SHELL_COMMAND_GIVEN, so the command counts as absent even though text is
    // passed.
    hidden("true", 0);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL) << "absent";
    no_wait("", SHELL_NO_WAIT_HIDDEN | SHELL_COMMAND_GIVEN);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL) << "hidden, not waiting";
    // The command is read only up to its first zero byte, so this 7-byte string counts as empty.
    hidden(std::string("\0echo x", 7), SHELL_COMMAND_GIVEN);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL) << "empty up to its zero byte";
}

TEST_F(Shell, WithoutATerminalTheEmptyCommandReturnsAtOnce) {
    without_terminal([&] {
        EXPECT_EQ(function(""), 0);
        // The statement with its command omitted also returns at once.
        shell_command(nullptr, OMITTED);
        no_wait("", 0);
    });
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(Shell, NonWaitingChildrenRunOnAndLeaveNoZombie) {
    struct Case {
        const char* what;
        bool hidden_statement;
        int32_t flags;
        const char* marker;
    };
    const Case cases[] = {
        {"shown, not waiting", false, SHELL_COMMAND_GIVEN, "shown.txt"},
        {"hidden, not waiting", false, SHELL_COMMAND_GIVEN | SHELL_NO_WAIT_HIDDEN, "hidden.txt"},
        {"hidden statement, not waiting", true, SHELL_COMMAND_GIVEN | SHELL_HIDDEN_NO_WAIT,
         "statement.txt"},
    };
    for (const Case& c : cases) {
        // The child waits for the test's go-ahead, so it is certainly still running when
        // the statement has returned.
        const std::string go = std::string("go-") + c.marker;
        // The child waits for the test's go-ahead file and then writes its marker file.
        const std::string line =
            "while [ ! -e " + go + " ]; do sleep 0.01; done; echo ran > " + c.marker;
        if (c.hidden_statement) {
            hidden(line, c.flags);
        } else {
            no_wait(line, c.flags);
        }
        EXPECT_EQ(take_error(), 0u) << c.what;
        EXPECT_NE(access(c.marker, F_OK), 0) << c.what << ": returned before the child ended";
        // errno is cleared first, so an ECHILD left over from an earlier call cannot pass the
        // check.
        errno = 0;
        // No child of this process is left to reap, so no zombie can remain after the child ends.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << c.what;
        EXPECT_EQ(errno, ECHILD) << c.what << ": no child of this process left to reap";
        // Lets the child finish, then waits for its marker to show that it ran on.
        write_file(go, "");
        EXPECT_TRUE(wait_for_file(c.marker)) << c.what;
    }
}

// Stands in for the window thread: honours each full-screen request as the display
// callback does and notes it, until told to stop.
class FullscreenWindow {
public:
    // Sets the starting state and clears any earlier request before the thread starts, so the
    // thread sees only requests made during the test.
    explicit FullscreenWindow(int32_t state) {
        presentation.fullscreen_state.store(state);
        presentation.fullscreen_request.store(FULLSCREEN_NO_REQUEST);
        thread_ = std::thread([this] {
            // The thread spins with yield, records each request, applies it as the new state and
            // clears it, until stop_ is set.
            while (!stop_.load()) {
                const int32_t request = presentation.fullscreen_request.load();
                if (request != FULLSCREEN_NO_REQUEST) {
                    requests_.push_back(request);
                    presentation.fullscreen_state.store(request);
                    presentation.fullscreen_request.store(FULLSCREEN_NO_REQUEST);
                }
                std::this_thread::yield();
            }
        });
    }
    // Stops and joins the thread if requests() has not already done so, then turns full screen off
    // for the next test.
    ~FullscreenWindow() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        presentation.fullscreen_state.store(FULLSCREEN_OFF);
    }
    // The requests honoured, once the thread has stopped.
    std::vector<int32_t> requests() {
        // The thread is joined before requests_ is read, so the read never overlaps a push_back.
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        return requests_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<int32_t> requests_;
    std::thread thread_;
};

TEST_F(Shell, ShownWaitingFormsLeaveFullScreenForTheChildAndReturnToIt) {
    {
        FullscreenWindow window(FULLSCREEN_KEEP_ASPECT);
        EXPECT_EQ(function("true"), 0);
        command("true");
        // In full screen, each shown waiting form asks to leave full screen for the child and then
        // to return to the state it had, two requests each, four in all.
        EXPECT_EQ(window.requests(),
                  (std::vector<int32_t>{FULLSCREEN_OFF, FULLSCREEN_KEEP_ASPECT, FULLSCREEN_OFF,
                                        FULLSCREEN_KEEP_ASPECT}));
        EXPECT_EQ(presentation.fullscreen_state.load(), FULLSCREEN_KEEP_ASPECT);
    }
    {
        FullscreenWindow window(FULLSCREEN_STRETCHED);
        EXPECT_EQ(function_hidden("exit 2"), 2);
        hidden("true", SHELL_COMMAND_GIVEN);
        no_wait("true", SHELL_COMMAND_GIVEN);
        // The hidden forms and the non-waiting form send no full-screen requests.
        EXPECT_TRUE(window.requests().empty()) << "the other forms leave full screen alone";
    }
    {
        FullscreenWindow window(FULLSCREEN_OFF);
        EXPECT_EQ(function("exit 1"), 1);
        EXPECT_TRUE(window.requests().empty()) << "a window stays a window";
    }
}

TEST_F(Shell, StatementsDoNothingWhileAnErrorIsPending) {
    // With the error pending, none of the statements below may run or raise an error of its own.
    raise_error(static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
    command("echo ran > pending.txt");
    hidden("echo ran > pending.txt", SHELL_COMMAND_GIVEN);
    no_wait("echo ran > pending.txt", SHELL_COMMAND_GIVEN);
    // A function form that does not run returns 0, not the command's 3.
    EXPECT_EQ(function("exit 3"), 0);
    EXPECT_EQ(function_hidden("exit 3"), 0);
    // The error that was raised first is still the one pending, so no statement replaced it.
    EXPECT_EQ(take_error(), ERROR_FILE_NOT_FOUND);
    EXPECT_NE(access("pending.txt", F_OK), 0);
}

}  // namespace

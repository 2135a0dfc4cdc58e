// The shell statements: the interpreter's availability, the shown forms' step out of full
// screen and back, and the wait for a child with the display at rest.
#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/display/window.h"
#include "runtime/files/files.h"
#include "runtime/files/shell.h"
#include "runtime/platform/shell.h"
#include "runtime/platform/thread.h"
#include "runtime/strings/strings.h"

int32_t shell_available = -1;

namespace {

// A child that ends at once is seen within a millisecond; one that runs on is looked at
// every 10 ms.
constexpr int32_t QUICK_POLLS = 200;
constexpr int32_t QUICK_POLL_MS = 1;
constexpr int32_t SLOW_POLL_MS = 10;

// The command as the system sees it: up to its first zero byte; empty when absent.
std::string command_text(const StrDesc* command, bool given) {
    if (!given || command == nullptr) return {};
    std::string text = string_copy_of(command);
    return text.substr(0, text.find('\0'));
}

bool interpreter_available() {
    if (shell_available < 0) shell_available = platform_shell_probe() ? 1 : 0;
    return shell_available == 1;
}

// Parks the program thread for the exit sequence when it has begun.
void park_if_exiting() {
    if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
}

// Sets fullscreen_request to request once the window has taken the previous one, then
// waits until fullscreen_state says done.
void request_fullscreen(int32_t request, bool want_on) {
    while (presentation.fullscreen_request.load(std::memory_order_acquire) !=
           FULLSCREEN_NO_REQUEST) {
        park_if_exiting();
        platform_sleep_ms(0);
    }
    presentation.fullscreen_request.store(request, std::memory_order_release);
    while ((presentation.fullscreen_state.load(std::memory_order_acquire) != 0) != want_on) {
        park_if_exiting();
        platform_sleep_ms(0);
    }
}

// Leaves full screen for a shown child: the state to return to, 0 when windowed.
int32_t leave_fullscreen() {
    const int32_t state = presentation.fullscreen_state.load(std::memory_order_acquire);
    if (state != FULLSCREEN_OFF) request_fullscreen(FULLSCREEN_OFF, false);
    return state;
}

void return_to_fullscreen(int32_t state) {
    if (state != FULLSCREEN_OFF) request_fullscreen(state, true);
}

// Waits for child with the display at rest; its exit code. When the process starts to end
// meanwhile, the child is let go and the program thread parks.
int32_t wait_for_child(PlatformChild child) {
    shell_wait_state.store(1, std::memory_order_release);
    int32_t exit_code = 0;
    for (int32_t polls = 0; !platform_child_ended(child, &exit_code); ++polls) {
        if (exit_in_progress.load(std::memory_order_acquire) != 0) {
            platform_child_abandon(child);
            shell_wait_state.store(0, std::memory_order_release);
            park_program_thread();
        }
        platform_sleep_ms(polls < QUICK_POLLS ? QUICK_POLL_MS : SLOW_POLL_MS);
    }
    shell_wait_state.store(0, std::memory_order_release);
    return exit_code;
}

// Starts command (not empty) and waits for it; its exit code, SHELL_NOT_STARTED when it
// could not be started.
int32_t run_and_wait(const std::string& command, ChildWindow window) {
    const PlatformChild child = platform_shell_start(command, window, interpreter_available());
    if (child == NO_PLATFORM_CHILD) return SHELL_NOT_STARTED;
    return wait_for_child(child);
}

// The shown waiting forms: out of full screen, the command or the interactive
// interpreter, back into full screen.
int32_t run_shown_and_wait(const std::string& command) {
    const int32_t fullscreen = leave_fullscreen();
    int32_t exit_code = 0;
    if (command.empty()) {
        const PlatformChild child = platform_shell_start_interactive();
        if (child != NO_PLATFORM_CHILD) exit_code = wait_for_child(child);
    } else {
        exit_code = run_and_wait(command, ChildWindow::SHOWN);
    }
    return_to_fullscreen(fullscreen);
    return exit_code;
}

void start_detached(const std::string& command, ChildWindow window) {
    // Without the interpreter nothing can start a child that nobody waits for; such a
    // command counts as one that cannot be started, which the statements ignore.
    if (interpreter_available()) platform_shell_start_detached(command, window);
}

}  // namespace

void shell_command(const StrDesc* command, Given command_given) {
    if (error_pending()) return;
    run_shown_and_wait(command_text(command, command_given));
}

int32_t shell_function(const StrDesc* command) {
    if (error_pending()) return 0;
    return run_shown_and_wait(command_text(command, true));
}

int32_t shell_function_hidden(const StrDesc* command) {
    if (error_pending()) return 0;
    const std::string text = command_text(command, true);
    if (text.empty()) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return SHELL_NOT_STARTED;
    }
    return run_and_wait(text, ChildWindow::HIDDEN);
}

void shell_hidden(const StrDesc* command, int32_t flags) {
    if (error_pending()) return;
    const std::string text = command_text(command, (flags & SHELL_COMMAND_GIVEN) != 0);
    if (text.empty()) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return;
    }
    if ((flags & SHELL_HIDDEN_NO_WAIT) != 0) {
        start_detached(text, ChildWindow::HIDDEN);
    } else {
        run_and_wait(text, ChildWindow::HIDDEN);
    }
}

void shell_no_wait(const StrDesc* command, int32_t flags) {
    if (error_pending()) return;
    const std::string text = command_text(command, (flags & SHELL_COMMAND_GIVEN) != 0);
    const bool hidden = (flags & SHELL_NO_WAIT_HIDDEN) != 0;
    if (text.empty()) {
        if (hidden) {
            raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        } else if (interpreter_available()) {
            platform_shell_start_interactive_detached();
        }
        return;
    }
    start_detached(text, hidden ? ChildWindow::HIDDEN : ChildWindow::SHOWN);
}

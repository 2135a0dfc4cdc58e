// raise_error and dispatch_error: how a failure reaches the player.
#include "runtime/core/errors.h"

#include <string>

#include "runtime/core/lifecycle.h"
#include "runtime/core/private/error_tables.h"
#include "runtime/platform/message_box.h"
#include "runtime/platform/process.h"

ErrorCode pending_error = 0;
int32_t error_line = 0;
int32_t error_trap_registered = 0;
int32_t error_trap_running = 0;

void error_state_reset() {
    pending_error = 0;
    error_line = 0;
    error_trap_registered = 0;
    error_trap_running = 0;
}

namespace {

// The memory-block errors are critical when they reach the dialog, though raise_error
// records them like any other error.
bool critical_at_dispatch(ErrorCode n) {
    return n >= ERROR_MEMORY_OUT_OF_RANGE && n <= ERROR_BOTH_FREED;
}

// Shows a box and returns the answer. While the program thread waits for it, an exit
// sequence begun meanwhile (the window closed) ends the process without the program's
// acknowledgement; a box answered after that parks the program.
MessageBoxAnswer ask(const std::string& caption, const std::string& text, MessageBoxButtons buttons,
                     MessageBoxModality modality) {
    const bool program = on_program_thread();
    if (program) program_in_box.store(1, std::memory_order_release);
    const MessageBoxAnswer answer = platform_message_box(caption, text, buttons, modality);
    if (program) {
        program_in_box.store(0, std::memory_order_release);
        if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
    }
    return answer;
}

}  // namespace

void critical_error(ErrorCode n) {
    ask(critical_box_caption(n), critical_box_text(n), MessageBoxButtons::OK,
        MessageBoxModality::SYSTEM);
    platform_exit(0);
}

int32_t raise_error(int32_t n) {
    if (n > 0 && is_critical_error(static_cast<ErrorCode>(n))) {
        critical_error(static_cast<ErrorCode>(n));
    }
    if (pending_error != 0) return static_cast<int32_t>(pending_error);
    if (n < 1) n = 5;
    pending_error = static_cast<ErrorCode>(n);
    checkpoint_requested.store(1, std::memory_order_release);
    return n;
}

void dispatch_error() {
    const ErrorCode error = pending_error;
    const bool critical = critical_at_dispatch(error);
    std::string text =
        "Line:" + std::to_string(static_cast<uint32_t>(error_line)) + "\n" + error_message(error);
    if (!critical) text += "\nContinue?";
    std::string caption =
        (critical ? "Critical Error #" : "Unhandled Error #") + std::to_string(error);

    if (critical) {
        ask(caption, text, MessageBoxButtons::OK, MessageBoxModality::APPLICATION);
        platform_exit(0);
    }
    const MessageBoxAnswer answer =
        ask(caption, text, MessageBoxButtons::YES_NO, MessageBoxModality::SYSTEM);
    if (answer == MessageBoxAnswer::NO) {
        stop_requested.store(1, std::memory_order_release);
        park_program_thread();
    }
    pending_error = 0;
}

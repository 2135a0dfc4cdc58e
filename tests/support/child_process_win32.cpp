// ChildProcess on Windows, for the cross-built tests: CreateProcess with the output on an
// anonymous pipe, the environment merged as on Linux.
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/wall_clock.h"

namespace {

// The command line the C runtime of the child splits back into args: each argument
// quoted, with its quotes and the backslashes before them escaped.
std::string quoted(const std::string& arg) {
    // Example: a\"b becomes "a\\\"b"; other backslashes are kept as they are.
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled, plus one to escape the quote itself.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// This process's environment with extra's entries added or replacing; "NAME" alone
// removes NAME. A block of zero-terminated entries ending in an empty one.
std::string environment_block(const std::vector<std::string>& extra) {
    std::string block;
    // _environ may be null, so both the pointer and each entry are checked.
    for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string item = *entry;
        const std::string name = item.substr(0, item.find('='));
        bool replaced = false;
        for (const std::string& e : extra) {
            if (e.substr(0, e.find('=')) == name) replaced = true;
        }
        if (!replaced) block += item + '\0';
    }
    for (const std::string& e : extra) {
        if (e.find('=') != std::string::npos) block += e + '\0';
    }
    // The final zero ends the block after the last entry's own terminator.
    return block + '\0';
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extra_env) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("pipe failed");
    // The child inherits the write end and NUL through inherit; the read end is made
    // non-inheritable so the child does not hold it open.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);

    std::string command_line = quoted(program);
    for (const std::string& a : args)
        command_line += " " + quoted(a);
    std::string environment = environment_block(extra_env);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION started{};
    // CreateProcessA may write to the command line, so a mutable buffer is passed; TRUE lets the
    // child inherit the handles in startup.
    const BOOL ok = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                   environment.data(), nullptr, &startup, &started);
    // Dropping the parent's write end lets PeekNamedPipe fail once the child and anything
    // inheriting from it have closed theirs.
    CloseHandle(write_end);
    if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
    if (!ok) {
        CloseHandle(read_end);
        throw std::runtime_error("cannot start " + program);
    }
    CloseHandle(started.hThread);
    process_handle_ = started.hProcess;
    output_pipe_ = read_end;
    // pid_ only serves pid(); the process handle drives every wait.
    pid_ = static_cast<pid_t>(started.dwProcessId);
}

ChildProcess::~ChildProcess() {
    // A process never seen to end is terminated and waited for before its handle is closed.
    if (!reaped_ && process_handle_ != nullptr) {
        TerminateProcess(process_handle_, 1);
        WaitForSingleObject(process_handle_, INFINITE);
    }
    if (process_handle_ != nullptr) CloseHandle(process_handle_);
    if (output_pipe_ != nullptr) CloseHandle(output_pipe_);
}

void ChildProcess::drain_output(int timeout_ms) {
    if (output_pipe_ == nullptr) return;
    // Checks every millisecond until data waits or the deadline passes, so ReadFile below does not
    // block.
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(output_pipe_, nullptr, 0, nullptr, &available, nullptr)) {
            // Every writer has closed its end.
            CloseHandle(output_pipe_);
            output_pipe_ = nullptr;
            return;
        }
        if (available > 0) break;
        if (now_ms() >= deadline) return;
        sleep_ms(1);
    }
    char buffer[4096];
    DWORD got = 0;
    // At most 4096 bytes per call; the rest waits for the next drain.
    if (ReadFile(output_pipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        output_.append(buffer, got);
    }
}

bool ChildProcess::running() {
    if (reaped_) return false;
    // A zero timeout only tests whether the process has ended; status_ then takes its exit code.
    if (WaitForSingleObject(process_handle_, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_handle_, &code);
        status_ = static_cast<int>(code);
        reaped_ = true;
    }
    return !reaped_;
}

ChildResult ChildProcess::wait(int timeout_ms) {
    ChildResult result;
    const int64_t deadline = now_ms() + timeout_ms;
    while (running() && now_ms() < deadline)
        drain_output(10);
    if (!reaped_) {
        result.timed_out = true;
        TerminateProcess(process_handle_, 1);
        WaitForSingleObject(process_handle_, INFINITE);
        reaped_ = true;
        // status_ = -1 marks a terminated child; exit_code is -1 anyway because exited is false.
        status_ = -1;
    }
    const int64_t drain_deadline = now_ms() + 1000;
    while (output_pipe_ != nullptr && now_ms() < drain_deadline)
        drain_output(50);
    // Without signals, any process that ended by itself counts as exited with its exit code.
    result.exited = !result.timed_out;
    result.exit_code = result.exited ? status_ : -1;
    // The child's C library writes its text streams with CR LF line ends; the tests read
    // lines as on Linux.
    for (const char c : output_) {
        if (c != '\r') result.output += c;
    }
    return result;
}

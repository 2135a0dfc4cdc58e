// Windows backend of the child processes: the shell's execute request (ShellExecuteEx)
// for programs and documents, "cmd /c" for the interpreter's built-in words and anything
// else, CreateProcess for the availability probe, the interactive interpreter and, when
// the interpreter is missing, "command.com /c"; WaitForSingleObject and
// GetExitCodeProcess for the ends.
#include "runtime/platform/shell.h"

#include <windows.h>
// The shell's declarations need windows.h before them.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The interpreter's built-in words, which the shell's execute request cannot open.
constexpr std::array<std::string_view, 46> BUILT_IN_WORDS = {
    "ASSOC",  "BREAK", "BCDBOOT", "BCDEDIT", "CALL",     "CD",       "CHDIR", "CLS",
    "COLOR",  "COPY",  "DATE",    "DEFRAG",  "DEL",      "DIR",      "ECHO",  "ENDLOCAL",
    "ERASE",  "FOR",   "FTYPE",   "GOTO",    "GRAFTABL", "IF",       "MD",    "MKDIR",
    "MKLINK", "MOVE",  "PATH",    "PAUSE",   "POPD",     "PROMPT",   "PUSHD", "RD",
    "REM",    "REN",   "RENAME",  "RMDIR",   "SET",      "SETLOCAL", "SHIFT", "START",
    "TIME",   "TITLE", "TYPE",    "VER",     "VERIFY",   "VOL",
};

bool is_built_in(const std::string& word) {
    std::string upper = word;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return std::find(BUILT_IN_WORDS.begin(), BUILT_IN_WORDS.end(), upper) != BUILT_IN_WORDS.end();
}

HANDLE handle_of(PlatformChild child) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(child));
}

PlatformChild child_of(HANDLE handle) {
    return static_cast<PlatformChild>(reinterpret_cast<intptr_t>(handle));
}

// Asks the shell to open file with parameters (none when empty), its error dialogs
// suppressed; the process handle when it worked, a handle already signalled when the
// shell handed the file to a running program, or nullptr when it failed.
HANDLE shell_open(const std::string& file, const std::string& parameters, ChildWindow window) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = window == ChildWindow::HIDDEN ? SW_HIDE : SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info)) return nullptr;
    if (info.hProcess != nullptr) return info.hProcess;
    // Nothing of its own to wait for: an event that is set stands for a child that ended.
    return CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

// Starts command_line as a process; its handle, or nullptr.
HANDLE create_process(std::string command_line, DWORD flags) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        nullptr, &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The child that runs command as the statements run it: the whole command opened as one
// file, the first word with the parameters, else the interpreter with "/c".
HANDLE start(const std::string& command, ChildWindow window, bool interpreter) {
    if (!interpreter) {
        return create_process(
            "command.com /c " + command,
            CREATE_NEW_CONSOLE | (window == ChildWindow::HIDDEN ? CREATE_NO_WINDOW : 0));
    }
    if (!is_built_in(command)) {
        if (HANDLE child = shell_open(command, {}, window)) return child;
    }
    bool quoted = false;
    size_t split = std::string::npos;
    for (size_t i = 0; i < command.size() && split == std::string::npos; ++i) {
        if (command[i] == '"') quoted = !quoted;
        if (command[i] == ' ' && !quoted) split = i;
    }
    const std::string word = command.substr(0, split);
    const std::string parameters = split == std::string::npos ? "" : command.substr(split + 1);
    if (!parameters.empty() && !is_built_in(word)) {
        if (HANDLE child = shell_open(word, parameters, window)) return child;
    }
    std::string through = " /c " + word;
    if (!parameters.empty()) through += " " + parameters;
    return shell_open("cmd", through, window);
}

// The console made for the interactive interpreter, released when it ends.
HANDLE interactive_child = nullptr;
bool console_made = false;

}  // namespace

bool platform_shell_probe() {
    HANDLE child = create_process("cmd.exe /c ver", CREATE_NO_WINDOW);
    if (child == nullptr) return false;
    WaitForSingleObject(child, INFINITE);
    CloseHandle(child);
    return true;
}

PlatformChild platform_shell_start(const std::string& command, ChildWindow window,
                                   bool interpreter) {
    HANDLE child = start(command, window, interpreter);
    return child != nullptr ? child_of(child) : NO_PLATFORM_CHILD;
}

bool platform_shell_start_detached(const std::string& command, ChildWindow window) {
    // A process nobody waits for leaves nothing behind here once its handle is closed.
    HANDLE child = start(command, window, true);
    if (child == nullptr) return false;
    CloseHandle(child);
    return true;
}

PlatformChild platform_shell_start_interactive() {
    console_made = AllocConsole() != 0;
    HANDLE child = create_process("cmd.exe", 0);
    if (child == nullptr) {
        if (console_made) FreeConsole();
        console_made = false;
        return NO_PLATFORM_CHILD;
    }
    interactive_child = child;
    return child_of(child);
}

bool platform_shell_start_interactive_detached() {
    HANDLE child = shell_open("cmd", {}, ChildWindow::SHOWN);
    if (child == nullptr) return false;
    CloseHandle(child);
    return true;
}

bool platform_child_ended(PlatformChild child, int32_t* exit_code) {
    HANDLE handle = handle_of(child);
    if (WaitForSingleObject(handle, 0) == WAIT_TIMEOUT) return false;
    DWORD code = 0;
    // An event standing for a handed-over document has no exit code: 0.
    *exit_code = GetExitCodeProcess(handle, &code) ? static_cast<int32_t>(code) : 0;
    CloseHandle(handle);
    if (handle == interactive_child) {
        interactive_child = nullptr;
        if (console_made) FreeConsole();
        console_made = false;
    }
    return true;
}

void platform_child_abandon(PlatformChild child) {
    // The window the child was started from is gone, and with it the program.
    TerminateProcess(handle_of(child), 1);
    CloseHandle(handle_of(child));
}

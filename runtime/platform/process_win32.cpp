// Windows backend of the process layer: the module path, the working directory, the C
// library's environment and TerminateProcess.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/platform/process.h"

namespace {

// The system timer's resolution while the process runs: the runtime's polls sleep 1, 9,
// 10, 15 and 16 ms, which the default resolution of about 15.6 ms would stretch.
constexpr UINT TIMER_RESOLUTION_MS = 1;

}  // namespace

void platform_init() {
    timeBeginPeriod(TIMER_RESOLUTION_MS);
    // The window library takes a DISPLAY variable for the name of a device to draw on. A
    // Windows process has none unless it was handed over from a Unix environment (a
    // compatibility layer passes its own in), and a name that is not a Windows device makes
    // the library's drawing-context queries fail; the process does without it.
    _putenv("DISPLAY=");
    SetEnvironmentVariableA("DISPLAY", nullptr);
}

std::string platform_executable_path() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return {buffer.data(), length};
        buffer.resize(buffer.size() * 2);
    }
}

bool platform_change_directory(const std::string& path) {
    return !path.empty() && SetCurrentDirectoryA(path.c_str()) != 0;
}

std::string platform_working_directory() {
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return {};
    std::vector<char> buffer(needed);
    const DWORD length = GetCurrentDirectoryA(needed, buffer.data());
    if (length == 0 || length >= needed) return {};
    return {buffer.data(), length};
}

int32_t platform_environment_count() {
    int32_t count = 0;
    for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry)
        ++count;
    return count;
}

void platform_exit(int32_t code) {
    // Whatever a thread printed must reach its destination; nothing else is flushed or
    // destroyed, since the other threads are still running. Termination runs no library's
    // detach code, which could wait on a lock a stopped thread holds.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    ExitProcess(static_cast<UINT>(code));
}

// Windows backend of the process layer: the module path, the working directory, the C
// library's environment and TerminateProcess.
#include <windows.h>

#include <algorithm>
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

std::string platform_environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::vector<std::string> platform_program_environment() {
    std::vector<std::string> entries;
    for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

void platform_static_data(const void** start, int64_t* size) {
    // The writable sections of the executable's own image, as its headers give them; they
    // follow one another, so the first one's start and the last one's end bound them all.
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    uintptr_t first = 0;
    uintptr_t end = 0;
    for (WORD n = 0; n < nt->FileHeader.NumberOfSections; ++n, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) continue;
        const uintptr_t begin = reinterpret_cast<uintptr_t>(base) + section->VirtualAddress;
        if (first == 0 || begin < first) first = begin;
        end = std::max<uintptr_t>(end, begin + section->Misc.VirtualSize);
    }
    *start = reinterpret_cast<const void*>(first);
    *size = static_cast<int64_t>(end - first);
}

int64_t platform_resident_bytes(const void* /*address*/, int64_t size) {
    // The working set is not asked page by page here: the whole range counts.
    return size;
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

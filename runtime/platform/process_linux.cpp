// Linux backend of the process layer: /proc/self/exe, chdir, environ and _exit.
#include <X11/Xlib.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/platform/process.h"

extern char** environ;
// The linker's marks around the executable's writable data: where it starts and where its
// zeroed part ends.
extern "C" char __data_start[];
extern "C" char _end[];

namespace {

// Blocks from this size up are mappings of their own, given back to the system when freed.
constexpr int FIXED_MMAP_THRESHOLD_BYTES = 128 * 1024;

// The software renderer's count of drawing threads, and whether start-up chose it: then
// it is the process's own setting, kept out of the environment the program sees.
constexpr const char* RENDERER_THREADS_VARIABLE = "LP_NUM_THREADS";
bool renderer_threads_chosen = false;

bool is_renderer_threads_entry(const char* entry) {
    const size_t length = std::strlen(RENDERER_THREADS_VARIABLE);
    return std::strncmp(entry, RENDERER_THREADS_VARIABLE, length) == 0 && entry[length] == '=';
}

}  // namespace

void platform_init() {
    // Blocks of a megabyte and more (frames, and the buffers the GL driver draws them
    // through) are made and freed many times a second. The allocator would raise its
    // mapping threshold after the first few were freed and serve the rest from the heap,
    // whose freed middle it never gives back: after a few minutes of play the process held
    // some fifteen megabytes it no longer used. A fixed threshold keeps every large block a
    // mapping of its own.
    mallopt(M_MMAP_THRESHOLD, FIXED_MMAP_THRESHOLD_BYTES);
    // Mesa's software renderer (virtual machines, remote desktops, no GPU driver) draws
    // on a pool of threads, one per core, woken for every frame. The frames of a 640x480
    // window mostly change a few rows, and waking the pool cost more than the drawing: a
    // fifth of the process's CPU at the game's prompt. Unless the user chose a count, it
    // draws on the window thread. Other renderers never read the variable. Set here,
    // before any other thread exists, since the environment is not safe to change later.
    if (std::getenv(RENDERER_THREADS_VARIABLE) == nullptr) {
        setenv(RENDERER_THREADS_VARIABLE, "0", 0);
        renderer_threads_chosen = true;
    }
    // The window, the message boxes and the keyboard-state queries each open their own
    // display connection on whichever thread needs it; Xlib must be told before any of
    // them that it is used from several threads.
    XInitThreads();
}

std::string platform_executable_path() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < buffer.size())
            return {buffer.data(), static_cast<size_t>(length)};
        buffer.resize(buffer.size() * 2);
    }
}

bool platform_change_directory(const std::string& path) {
    return !path.empty() && chdir(path.c_str()) == 0;
}

std::string platform_working_directory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

int32_t platform_environment_count() {
    int32_t count = 0;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!(renderer_threads_chosen && is_renderer_threads_entry(*entry))) ++count;
    }
    return count;
}

std::string platform_environment_value(const char* name) {
    if (renderer_threads_chosen && std::strcmp(name, RENDERER_THREADS_VARIABLE) == 0) return "";
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::vector<std::string> platform_program_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!(renderer_threads_chosen && is_renderer_threads_entry(*entry)))
            entries.emplace_back(*entry);
    }
    return entries;
}

void platform_static_data(const void** start, int64_t* size) {
    *start = __data_start;
    *size = _end - __data_start;
}

int64_t platform_resident_bytes(const void* address, int64_t size) {
    if (address == nullptr || size <= 0) return 0;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(address);
    const uintptr_t first = begin & ~(page - 1);
    const uintptr_t end = begin + static_cast<uintptr_t>(size);
    std::vector<unsigned char> pages((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) return size;
    // A page counts with the part of it inside the range.
    int64_t bytes = 0;
    for (size_t n = 0; n < pages.size(); ++n) {
        if ((pages[n] & 1) == 0) continue;
        const uintptr_t page_start = first + n * page;
        bytes +=
            static_cast<int64_t>(std::min(end, page_start + page) - std::max(begin, page_start));
    }
    return bytes;
}

void platform_exit(int32_t code) {
    // Whatever a thread printed must reach its destination; nothing else is flushed or
    // destroyed, since the other threads are still running.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

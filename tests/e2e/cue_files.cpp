/*
 * Helpers for exchanging text files between processes: a whole file is read at once, written
 * through a side file that is then renamed over the target, and watched by polling against the
 * wall clock until a condition on its content holds.
 */
#include "tests/e2e/cue_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/support/wall_clock.h"

namespace {

constexpr int FILE_POLL_MS = 5;

}  // namespace

bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& content) {
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << content;
    }
    // Renaming over the target swaps the finished file in at once, so a poller never reads
    // half-written content.
    std::rename(partial.c_str(), path.c_str());
}

bool wait_for_file(const std::string& path, const std::function<bool(const std::string&)>& holds,
                   int timeout_ms, std::string* content) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        // A missing file reads as empty, so holds must accept or reject "".
        const std::string now = read_file(path);
        if (content != nullptr) *content = now;
        if (holds(now)) return true;
        // The deadline is checked only after holds, so even a timeout of 0 reads and tests the
        // file once.
        if (now_ms() >= deadline) return false;
        sleep_ms(FILE_POLL_MS);
    }
}

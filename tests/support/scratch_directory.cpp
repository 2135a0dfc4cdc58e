/*
 * Creates a uniquely named temporary directory for one test and removes it recursively in the
 * destructor. When creation fails, path_ stays empty; ok() reports that case and the destructor
 * skips it.
 */
#include "tests/support/scratch_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>

// Windows: a directory named after the prefix, the process and a counter in the system's
// temporary directory.
ScratchDirectory::ScratchDirectory(const std::string& prefix) {
    // The counter is shared by every instance in the process and advances on failed attempts too,
    // so each try uses a new name; after 100 failures path_ stays empty.
    static int made = 0;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path =
            base /
            (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++));
        if (std::filesystem::create_directory(path, error)) {
            path_ = path.generic_string();
            return;
        }
    }
}
#else
ScratchDirectory::ScratchDirectory(const std::string& prefix) {
    const std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable and null-terminated.
    if (mkdtemp(path.data()) != nullptr) path_ = path.data();
}
#endif

ScratchDirectory::~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

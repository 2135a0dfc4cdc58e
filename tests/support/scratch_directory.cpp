#include "tests/support/scratch_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
    const std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) != nullptr) path_ = path.data();
}

ScratchDirectory::~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

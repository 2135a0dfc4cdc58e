// A directory of its own under /tmp for one test (or one fuzzing run), removed with
// everything in it when the object goes.
#pragma once

#include <string>

class ScratchDirectory {
public:
    // Makes /tmp/<prefix>-XXXXXX; path() is empty when the directory could not be made.
    explicit ScratchDirectory(const std::string& prefix);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The path of name inside the directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

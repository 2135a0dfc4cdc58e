// POSIX backend of the directories: opendir and readdir, mkdir, rmdir, rename, stat and
// statvfs.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "runtime/platform/directory.h"

namespace {

// The name as the system takes it: up to its first zero byte, backslashes as slashes.
std::string system_name(const std::string& name) {
    std::string converted = name.substr(0, name.find('\0'));
    std::replace(converted.begin(), converted.end(), '\\', '/');
    return converted;
}

DirectoryFailure failure_of(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return DirectoryFailure::NOT_FOUND;
        case EEXIST:
            return DirectoryFailure::EXISTS;
        case ENOTEMPTY:
            return DirectoryFailure::NOT_EMPTY;
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY:
            return DirectoryFailure::ACCESS_DENIED;
        case ENAMETOOLONG:
        case EINVAL:
        case ELOOP:
            return DirectoryFailure::BAD_NAME;
        default:
            return DirectoryFailure::OTHER;
    }
}

}  // namespace

bool platform_directory_entries(const std::string& directory, const std::string& pattern,
                                std::vector<DirectoryEntry>* entries) {
    std::string path = system_name(directory);
    if (path.empty()) path = ".";
    DIR* handle = opendir(path.c_str());
    if (handle == nullptr) return false;
    if (path.back() != '/') path += '/';
    while (const dirent* entry = readdir(handle)) {
        const std::string name = entry->d_name;
        if (!platform_name_matches(pattern, name)) continue;
        bool is_directory = entry->d_type == DT_DIR;
        // Some file systems leave the type unknown; a link counts as what it leads to.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            is_directory = stat((path + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries->push_back({name, {}, is_directory});
    }
    closedir(handle);
    return true;
}

DirectoryFailure platform_directory_change(const std::string& path) {
    const std::string name = system_name(path);
    if (name.empty()) return DirectoryFailure::NOT_FOUND;
    if (chdir(name.c_str()) == 0) return DirectoryFailure::NONE;
    return failure_of(errno);
}

DirectoryFailure platform_directory_make(const std::string& path) {
    const std::string name = system_name(path);
    if (mkdir(name.c_str(), 0777) == 0) return DirectoryFailure::NONE;
    return failure_of(errno);
}

DirectoryFailure platform_directory_remove(const std::string& path) {
    const std::string name = system_name(path);
    if (rmdir(name.c_str()) == 0) return DirectoryFailure::NONE;
    // Some systems say EEXIST for a directory that still holds entries.
    return errno == EEXIST ? DirectoryFailure::NOT_EMPTY : failure_of(errno);
}

DirectoryFailure platform_rename(const std::string& old_name, const std::string& new_name) {
    const std::string from = system_name(old_name);
    const std::string to = system_name(new_name);
    if (from.empty()) return DirectoryFailure::NOT_FOUND;
    if (to.empty()) return DirectoryFailure::BAD_NAME;
    struct stat source;
    if (lstat(from.c_str(), &source) != 0) return failure_of(errno);
    // rename() replaces an existing target without a word; a rename never destroys a file
    // here, so an existing target refuses it as the other system does.
    struct stat target;
    if (lstat(to.c_str(), &target) == 0 &&
        !(source.st_ino == target.st_ino && source.st_dev == target.st_dev)) {
        return DirectoryFailure::ACCESS_DENIED;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0) return DirectoryFailure::NONE;
    return failure_of(errno);
}

std::string platform_short_path(const std::string& path) {
    // Names here have no short form.
    return path;
}

PathKind platform_path_kind(const std::string& path) {
    const std::string name = system_name(path);
    struct stat info;
    if (name.empty() || stat(name.c_str(), &info) != 0) return PathKind::NOTHING;
    return S_ISDIR(info.st_mode) ? PathKind::DIRECTORY : PathKind::FILE;
}

int64_t platform_free_bytes(const std::string& directory) {
    std::string name = system_name(directory);
    if (name.empty()) name = ".";
    struct statvfs info;
    if (statvfs(name.c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

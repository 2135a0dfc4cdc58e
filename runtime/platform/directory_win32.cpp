// Windows backend of the directories: FindFirstFile and FindNextFile, CreateDirectory,
// RemoveDirectory, MoveFile, GetFileAttributes, GetShortPathName and GetDiskFreeSpaceEx.
#include "runtime/platform/directory.h"

#include <windows.h>

#include <algorithm>

namespace {

// The name as the system takes it: up to its first zero byte, slashes as backslashes.
std::string system_name(const std::string& name) {
    // Cutting at the first zero byte makes a name such as "\0abc" count as empty, so the emptiness
    // checks below catch it before any system call sees it.
    std::string converted = name.substr(0, name.find('\0'));
    std::replace(converted.begin(), converted.end(), '/', '\\');
    return converted;
}

// Any error code not listed here comes back as OTHER; ERROR_DIRECTORY, a name that is not a
// directory, counts as not found.
DirectoryFailure failure_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
            return DirectoryFailure::NOT_FOUND;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return DirectoryFailure::EXISTS;
        case ERROR_DIR_NOT_EMPTY:
            return DirectoryFailure::NOT_EMPTY;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return DirectoryFailure::ACCESS_DENIED;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return DirectoryFailure::BAD_NAME;
        default:
            return DirectoryFailure::OTHER;
    }
}

// Whether name is longer than the system's paths or one of its parts longer than a name;
// the system's answer to such a name differs from version to version.
bool too_long(const std::string& name) {
    // MAX_PATH includes the terminating zero, so a name of MAX_PATH characters or more is refused;
    // parts are split only at backslashes, which works because system_name has already turned
    // every slash into one.
    constexpr size_t LONGEST_PART = 255;
    if (name.size() >= MAX_PATH) return true;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('\\', start);
        const size_t part = (end == std::string::npos ? name.size() : end) - start;
        if (part > LONGEST_PART) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

}  // namespace

bool platform_directory_entries(const std::string& directory, const std::string& pattern,
                                std::vector<DirectoryEntry>* entries) {
    std::string search = system_name(directory);
    // A trailing colon is left bare so that "C:" searches "C:*", the working directory of that
    // drive; an empty directory becomes plain "*", the working directory.
    if (!search.empty() && search.back() != '\\' && search.back() != ':') search += '\\';
    // The system is always asked for every entry, and the classic pattern is applied below, so
    // matching behaves the same as on the other backend.
    search += '*';
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA(search.c_str(), &found);
    // ERROR_FILE_NOT_FOUND from the first search means nothing was found, which is an empty
    // listing rather than an unreadable directory; any other error gives false.
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = found.cFileName;
        const std::string short_name = found.cAlternateFileName;
        // The system matches patterns against short names too; here only the name counts,
        // as everywhere else.
        if (!platform_name_matches(pattern, name)) continue;
        // cAlternateFileName is empty when the system keeps no short form, which gives the empty
        // short_name the header describes.
        entries->push_back(
            {name, short_name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(handle, &found));
    FindClose(handle);
    return true;
}

DirectoryFailure platform_directory_change(const std::string& path) {
    const std::string name = system_name(path);
    if (name.empty()) return DirectoryFailure::NOT_FOUND;
    if (SetCurrentDirectoryA(name.c_str())) return DirectoryFailure::NONE;
    return failure_of(GetLastError());
}

DirectoryFailure platform_directory_make(const std::string& path) {
    const std::string name = system_name(path);
    if (name.empty()) return DirectoryFailure::NOT_FOUND;
    if (CreateDirectoryA(name.c_str(), nullptr)) return DirectoryFailure::NONE;
    return failure_of(GetLastError());
}

DirectoryFailure platform_directory_remove(const std::string& path) {
    const std::string name = system_name(path);
    if (name.empty()) return DirectoryFailure::NOT_FOUND;
    if (RemoveDirectoryA(name.c_str())) return DirectoryFailure::NONE;
    return failure_of(GetLastError());
}

DirectoryFailure platform_rename(const std::string& old_name, const std::string& new_name) {
    const std::string from = system_name(old_name);
    const std::string to = system_name(new_name);
    if (from.empty()) return DirectoryFailure::NOT_FOUND;
    // An overlong target is refused here so it always reports BAD_NAME, whatever code this system
    // version would give; MoveFileA refuses an existing target, which maps to EXISTS.
    if (to.empty() || too_long(to)) return DirectoryFailure::BAD_NAME;
    // What the C library's rename does, with the system's own reason when it fails.
    if (MoveFileA(from.c_str(), to.c_str())) return DirectoryFailure::NONE;
    return failure_of(GetLastError());
}

std::string platform_short_path(const std::string& path) {
    const std::string name = system_name(path);
    if (name.empty()) return {};
    // The first call, with no buffer, returns the size needed including the terminating zero; the
    // second returns the length without it. For example, needed 12 gives length 11, which the
    // resize keeps.
    const DWORD needed = GetShortPathNameA(name.c_str(), nullptr, 0);
    if (needed == 0) return {};
    std::string short_path(needed, '\0');
    const DWORD length = GetShortPathNameA(name.c_str(), short_path.data(), needed);
    // A length at or above needed means the answer grew between the two calls, so the buffer
    // cannot hold it and nothing is returned.
    if (length == 0 || length >= needed) return {};
    short_path.resize(length);
    return short_path;
}

PathKind platform_path_kind(const std::string& path) {
    const std::string name = system_name(path);
    if (name.empty()) return PathKind::NOTHING;
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // A missing path and one whose attributes cannot be read both come back as NOTHING.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::NOTHING;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::DIRECTORY : PathKind::FILE;
}

int64_t platform_free_bytes(const std::string& directory) {
    const std::string name = system_name(directory);
    ULARGE_INTEGER available{};
    // A null directory asks about the drive of the working directory; available holds the bytes
    // free to this caller, which can be fewer than the drive's total free space.
    if (!GetDiskFreeSpaceExA(name.empty() ? nullptr : name.c_str(), &available, nullptr, nullptr)) {
        return -1;
    }
    return static_cast<int64_t>(available.QuadPart);
}

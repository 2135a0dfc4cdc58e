// POSIX backend of the file layer: open, pread, fstat, close and unlink.
#include "runtime/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// A file that is missing because a directory on its way is missing is told apart from a
// missing file by looking at the directory part, which the system's own error leaves
// open.
bool directory_part_missing(const std::string& name) {
    const size_t separator = name.find_last_of('/');
    if (separator == std::string::npos || separator == 0) return false;
    struct stat info;
    return stat(name.substr(0, separator).c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

FileFailure failure_of(int error, const std::string& name) {
    switch (error) {
        case ENOENT:
            return directory_part_missing(name) ? FileFailure::PATH_NOT_FOUND
                                                : FileFailure::NOT_FOUND;
        case ENOTDIR:
            return FileFailure::PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK:
            return FileFailure::ACCESS_DENIED;
        case ENXIO:
        case ENODEV:
            return FileFailure::NOT_READY;
        case EMFILE:
        case ENFILE:
        case EIO:
            return FileFailure::OTHER;
        default:
            return FileFailure::NOT_FOUND;
    }
}

}  // namespace

PlatformFile platform_file_open_read(const std::string& name, FileFailure* failure) {
    // Without O_NONBLOCK a pipe of that name would hold the program until some writer
    // opened it; for plain files the flag changes nothing.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *failure = failure_of(errno, name);
        return NO_PLATFORM_FILE;
    }
    *failure = FileFailure::NONE;
    return fd;
}

int64_t platform_file_read_at(PlatformFile file, uint64_t offset, void* buffer, uint64_t length) {
    if (file < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t done = 0;
    // One pread may return fewer bytes than asked for before the end (a signal, a large
    // request); only a return of 0 means the end of the file.
    while (done < length) {
        const uint64_t left = length - done;
        const size_t chunk = left > static_cast<uint64_t>(SSIZE_MAX) ? SSIZE_MAX : left;
        const uint64_t at = offset + done;
        if (at > static_cast<uint64_t>(INT64_MAX)) break;
        const ssize_t got = pread(file, out + done, chunk, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t platform_file_size(PlatformFile file) {
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

void platform_file_close(PlatformFile file) {
    if (file >= 0) close(file);
}

FileFailure platform_file_delete(const std::string& name) {
    if (unlink(name.c_str()) == 0) return FileFailure::NONE;
    // Linux refuses to unlink a directory with EISDIR; a directory is simply not a file
    // that could be deleted here.
    if (errno == EISDIR) return FileFailure::NOT_FOUND;
    return failure_of(errno, name);
}

// POSIX backend of the file layer: open, pread, pwrite, fstat, ftruncate, close, unlink,
// and open-file-description locks for the share rules and the byte-range locks.
//
// Share rules. The system has no share modes, so every open of this runtime marks what it
// does and what it forbids with shared open-file-description locks on four reserved bytes
// far beyond any data (SHARE_MARK_BASE + 0: open for reading, + 1: open for writing, + 2:
// forbids reading, + 3: forbids writing). An open first takes its own marks, then looks
// for a mark of any other open that conflicts with them (its own marks never conflict with
// themselves); on a conflict it drops everything and is refused. Taking before looking
// means that of two opens racing each other at most one (perhaps neither) gets through,
// never both. Such locks belong to the open file description, so they hold between
// streams of one process as between processes, and vanish with the last descriptor.
// Byte-range locks of the program are exclusive locks below SHARE_MARK_BASE; the system
// merges overlapping locks of one description silently, so the regions each file holds
// are kept here to refuse a second lock over them and an unlock of a region never locked.
//
// Locks need a descriptor open for reading (shared) or writing (exclusive), which a
// read-only or write-only open lacks; each file therefore gets a second descriptor of the
// same file for its locks, opened for reading and writing where the permissions allow,
// else as far as they allow.
#include "runtime/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <vector>

#include "runtime/platform/private/serial_ports.h"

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

constexpr off_t SHARE_MARK_BASE = off_t{1} << 61;
constexpr off_t MARK_OPEN_READ = 0;
constexpr off_t MARK_OPEN_WRITE = 1;
constexpr off_t MARK_DENY_READ = 2;
constexpr off_t MARK_DENY_WRITE = 3;

struct LockedRegion {
    uint64_t first;
    uint64_t length;
};

// What a file opened by platform_file_open carries beside its descriptor.
struct FileLocks {
    int descriptor = -1;  // -1: no descriptor could be opened for the locks
    bool writable = false;
    std::vector<LockedRegion> regions;
};

// By descriptor. Files are opened and closed on the program thread only (the exit
// sequence closes them after it has parked).
std::map<int, FileLocks> file_locks;

bool set_lock(int fd, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Whether another open file description holds a lock on the byte at offset.
bool held_by_other(int fd, off_t offset) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

// Takes the marks of request and checks them against every other open; false (with the
// marks dropped) on a conflict.
bool take_share_marks(int fd, const FileOpenRequest& request) {
    const bool mark[4] = {request.read, request.write, request.others_may_read == 0,
                          request.others_may_write == 0};
    // The mark of another open that conflicts with each of ours.
    constexpr off_t conflicting[4] = {MARK_DENY_READ, MARK_DENY_WRITE, MARK_OPEN_READ,
                                      MARK_OPEN_WRITE};
    bool refused = false;
    for (off_t i = 0; i < 4 && !refused; ++i) {
        if (mark[i] && !set_lock(fd, F_RDLCK, SHARE_MARK_BASE + i, 1)) refused = true;
    }
    for (off_t i = 0; i < 4 && !refused; ++i) {
        if (mark[i] && held_by_other(fd, SHARE_MARK_BASE + conflicting[i])) refused = true;
    }
    if (refused) set_lock(fd, F_UNLCK, SHARE_MARK_BASE, 4);
    return !refused;
}

// A second descriptor of the file open as fd, for its locks.
FileLocks open_lock_descriptor(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    FileLocks locks;
    locks.descriptor = open(self.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    locks.writable = locks.descriptor >= 0;
    if (locks.descriptor < 0)
        locks.descriptor = open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (locks.descriptor < 0) {
        locks.descriptor = open(self.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        locks.writable = locks.descriptor >= 0;
    }
    return locks;
}

// The next piece of a transfer of length bytes from offset once done of them are through:
// no more than one call takes, at an offset an off_t holds; false where there is none.
bool next_piece(uint64_t offset, uint64_t length, uint64_t done, size_t* chunk, off_t* at) {
    const uint64_t left = length - done;
    *chunk = left > static_cast<uint64_t>(SSIZE_MAX) ? SSIZE_MAX : left;
    const uint64_t position = offset + done;
    if (position > static_cast<uint64_t>(INT64_MAX)) return false;
    *at = static_cast<off_t>(position);
    return true;
}

std::string system_name(const std::string& name) {
    std::string converted = name;
    std::replace(converted.begin(), converted.end(), '\\', '/');
    return converted;
}

}  // namespace

PlatformFile platform_file_open(const std::string& name, const FileOpenRequest& request,
                                FileFailure* failure) {
    const std::string path = system_name(name);
    // An empty name has no directory that could hold it, as the other system reports.
    if (path.empty()) {
        *failure = FileFailure::PATH_NOT_FOUND;
        return NO_PLATFORM_FILE;
    }
    int flags = O_CLOEXEC | O_NONBLOCK;
    flags |= request.read && request.write ? O_RDWR : request.write ? O_WRONLY : O_RDONLY;
    if (request.disposition != FILE_OPEN_EXISTING) flags |= O_CREAT;
    // Without O_NONBLOCK a pipe of that name would hold the program until some writer
    // opened it; pipes, directories and sockets are refused below in any case.
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        *failure = failure_of(errno, path);
        return NO_PLATFORM_FILE;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
        close(fd);
        *failure = FileFailure::ACCESS_DENIED;
        return NO_PLATFORM_FILE;
    }
    FileLocks locks = open_lock_descriptor(fd);
    // A file this process cannot open a second time (no permission left for either
    // access) goes without share marks rather than not at all.
    if (locks.descriptor >= 0 && S_ISREG(info.st_mode)) {
        const bool readable = (fcntl(locks.descriptor, F_GETFL) & O_ACCMODE) != O_WRONLY;
        if (readable && !take_share_marks(locks.descriptor, request)) {
            close(locks.descriptor);
            close(fd);
            *failure = FileFailure::ACCESS_DENIED;
            return NO_PLATFORM_FILE;
        }
    }
    // Emptied only now, so that an open the share rules refuse leaves the file as it was.
    if (request.disposition == FILE_OPEN_EMPTIED && S_ISREG(info.st_mode) && info.st_size > 0 &&
        ftruncate(fd, 0) != 0) {
        *failure = failure_of(errno, path);
        if (locks.descriptor >= 0) close(locks.descriptor);
        close(fd);
        return NO_PLATFORM_FILE;
    }
    file_locks[fd] = std::move(locks);
    *failure = FileFailure::NONE;
    return fd;
}

int64_t platform_file_write_at(PlatformFile file, uint64_t offset, const void* buffer,
                               uint64_t length, FileFailure* failure) {
    *failure = FileFailure::NONE;
    if (file < 0 || offset > static_cast<uint64_t>(INT64_MAX)) {
        *failure = FileFailure::OTHER;
        return -1;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        size_t chunk = 0;
        off_t at = 0;
        if (!next_piece(offset, length, done, &chunk, &at)) break;
        const ssize_t put = pwrite(file, in + done, chunk, at);
        if (put < 0) {
            if (errno == EINTR) continue;
            *failure = errno == EBADF ? FileFailure::ACCESS_DENIED : failure_of(errno, "");
            break;
        }
        if (put == 0) break;
        done += static_cast<uint64_t>(put);
    }
    if (done == 0 && length != 0) {
        if (*failure == FileFailure::NONE) *failure = FileFailure::OTHER;
        return -1;
    }
    return static_cast<int64_t>(done);
}

FileFailure platform_file_lock(PlatformFile file, uint64_t first, uint64_t length) {
    const auto found = file_locks.find(file);
    if (found == file_locks.end() || found->second.descriptor < 0) return FileFailure::OTHER;
    FileLocks& locks = found->second;
    if (length == 0 || length > FILE_LOCK_WHOLE_LENGTH || first > FILE_LOCK_WHOLE_LENGTH - length) {
        return FileFailure::OTHER;
    }
    for (const LockedRegion& held : locks.regions) {
        if (first < held.first + held.length && held.first < first + length) {
            return FileFailure::ACCESS_DENIED;
        }
    }
    const short type = locks.writable ? F_WRLCK : F_RDLCK;
    if (!set_lock(locks.descriptor, type, static_cast<off_t>(first), static_cast<off_t>(length))) {
        return errno == EAGAIN || errno == EACCES ? FileFailure::ACCESS_DENIED : FileFailure::OTHER;
    }
    locks.regions.push_back({first, length});
    return FileFailure::NONE;
}

FileFailure platform_file_unlock(PlatformFile file, uint64_t first, uint64_t length) {
    const auto found = file_locks.find(file);
    if (found == file_locks.end()) return FileFailure::ACCESS_DENIED;
    FileLocks& locks = found->second;
    const auto region = std::find_if(
        locks.regions.begin(), locks.regions.end(),
        [&](const LockedRegion& held) { return held.first == first && held.length == length; });
    if (region == locks.regions.end()) return FileFailure::ACCESS_DENIED;
    locks.regions.erase(region);
    set_lock(locks.descriptor, F_UNLCK, static_cast<off_t>(first), static_cast<off_t>(length));
    return FileFailure::NONE;
}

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
        size_t chunk = 0;
        off_t at = 0;
        if (!next_piece(offset, length, done, &chunk, &at)) break;
        const ssize_t got = pread(file, out + done, chunk, at);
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
    if (file < 0) return;
    serial_port_closed(file);
    const auto found = file_locks.find(file);
    if (found != file_locks.end()) {
        if (found->second.descriptor >= 0) close(found->second.descriptor);
        file_locks.erase(found);
    }
    close(file);
}

FileFailure platform_file_delete(const std::string& name) {
    const std::string path = system_name(name.substr(0, name.find('\0')));
    if (path.empty()) return FileFailure::NOT_FOUND;
    if (unlink(path.c_str()) == 0) return FileFailure::NONE;
    // Linux refuses to unlink a directory with EISDIR; a directory is simply not a file
    // that could be deleted here.
    if (errno == EISDIR) return FileFailure::NOT_FOUND;
    return failure_of(errno, path);
}

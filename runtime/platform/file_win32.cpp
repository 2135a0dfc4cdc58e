// Windows backend of the file layer: CreateFile with share modes and dispositions,
// ReadFile and WriteFile at an offset, GetFileSizeEx, SetEndOfFile, LockFileEx and
// UnlockFileEx, CloseHandle and DeleteFile.
#include "runtime/platform/file.h"

#include <windows.h>

#include <algorithm>

#include "runtime/platform/private/serial_ports.h"

namespace {

// A kernel handle has only 32 significant bits, even in a 64-bit process (the system keeps
// them so for 32-bit processes that share them), so it fits PlatformFile; the invalid
// handle value is -1 like NO_PLATFORM_FILE.
HANDLE handle_of(PlatformFile file) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}

PlatformFile file_of(HANDLE handle) {
    return static_cast<PlatformFile>(reinterpret_cast<intptr_t>(handle));
}

FileFailure failure_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return FileFailure::NOT_FOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
            return FileFailure::PATH_NOT_FOUND;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return FileFailure::ACCESS_DENIED;
        case ERROR_NOT_READY:
        case ERROR_INVALID_DRIVE:
        case ERROR_DEV_NOT_EXIST:
            return FileFailure::NOT_READY;
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
            return FileFailure::OTHER;
        default:
            return FileFailure::NOT_FOUND;
    }
}

OVERLAPPED at_offset(uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// The next piece of a transfer of length bytes from offset once done of them are through:
// no more than one call takes (a DWORD of bytes at most), at an offset the file system
// counts; false where there is none.
bool next_piece(uint64_t offset, uint64_t length, uint64_t done, DWORD* chunk, OVERLAPPED* where) {
    constexpr uint64_t MAX_CHUNK_BYTES = 1u << 30;
    const uint64_t left = length - done;
    *chunk = static_cast<DWORD>(left > MAX_CHUNK_BYTES ? MAX_CHUNK_BYTES : left);
    const uint64_t position = offset + done;
    if (position > static_cast<uint64_t>(INT64_MAX)) return false;
    *where = at_offset(position);
    return true;
}

}  // namespace

PlatformFile platform_file_open(const std::string& name, const FileOpenRequest& request,
                                FileFailure* failure) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '/', '\\');
    DWORD access = 0;
    if (request.read) access |= GENERIC_READ;
    if (request.write) access |= GENERIC_WRITE;
    DWORD share = 0;
    if (request.others_may_read) share |= FILE_SHARE_READ;
    if (request.others_may_write) share |= FILE_SHARE_WRITE;
    // Others that may read and write may also delete, as a file without a share code
    // allows on every other system.
    if (request.others_may_read && request.others_may_write) share |= FILE_SHARE_DELETE;
    const DWORD disposition =
        request.disposition == FILE_OPEN_EXISTING ? OPEN_EXISTING : OPEN_ALWAYS;
    const HANDLE handle = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *failure = failure_of(GetLastError());
        return NO_PLATFORM_FILE;
    }
    // Emptied only once the share modes let the open through, so a refused open leaves
    // the file as it was.
    LARGE_INTEGER size{};
    if (request.disposition == FILE_OPEN_EMPTIED && GetFileSizeEx(handle, &size) &&
        size.QuadPart > 0) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
            *failure = failure_of(GetLastError());
            CloseHandle(handle);
            return NO_PLATFORM_FILE;
        }
    }
    *failure = FileFailure::NONE;
    return file_of(handle);
}

int64_t platform_file_write_at(PlatformFile file, uint64_t offset, const void* buffer,
                               uint64_t length, FileFailure* failure) {
    *failure = FileFailure::NONE;
    if (file == NO_PLATFORM_FILE || offset > static_cast<uint64_t>(INT64_MAX)) {
        *failure = FileFailure::OTHER;
        return -1;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        DWORD chunk = 0;
        OVERLAPPED where{};
        if (!next_piece(offset, length, done, &chunk, &where)) break;
        DWORD put = 0;
        if (!WriteFile(handle_of(file), in + done, chunk, &put, &where)) {
            *failure = failure_of(GetLastError());
            break;
        }
        if (put == 0) break;
        done += put;
    }
    if (done == 0 && length != 0) {
        if (*failure == FileFailure::NONE) *failure = FileFailure::OTHER;
        return -1;
    }
    return static_cast<int64_t>(done);
}

FileFailure platform_file_lock(PlatformFile file, uint64_t first, uint64_t length) {
    if (file == NO_PLATFORM_FILE || length == 0) return FileFailure::OTHER;
    OVERLAPPED where = at_offset(first);
    if (LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &where)) {
        return FileFailure::NONE;
    }
    const FileFailure failure = failure_of(GetLastError());
    return failure == FileFailure::NOT_FOUND ? FileFailure::OTHER : failure;
}

FileFailure platform_file_unlock(PlatformFile file, uint64_t first, uint64_t length) {
    if (file == NO_PLATFORM_FILE) return FileFailure::OTHER;
    OVERLAPPED where = at_offset(first);
    if (UnlockFileEx(handle_of(file), 0, static_cast<DWORD>(length),
                     static_cast<DWORD>(length >> 32), &where)) {
        return FileFailure::NONE;
    }
    // A region that was never locked as given is refused like a locked one.
    return GetLastError() == ERROR_NOT_LOCKED ? FileFailure::ACCESS_DENIED
                                              : failure_of(GetLastError());
}

PlatformFile platform_file_open_read(const std::string& name, FileFailure* failure) {
    // Every share mode is granted, so that a writer that has the file open is never kept
    // from it and the file can still be deleted while it is read. A directory opens, as it
    // does on every other system, and its first read fails: the statements report a
    // directory where a file was expected the same way everywhere. Its handle may ask only
    // for its attributes.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    const bool directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const HANDLE handle =
        CreateFileA(name.c_str(), directory ? FILE_READ_ATTRIBUTES : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    directory ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *failure = failure_of(GetLastError());
        return NO_PLATFORM_FILE;
    }
    *failure = FileFailure::NONE;
    return file_of(handle);
}

int64_t platform_file_read_at(PlatformFile file, uint64_t offset, void* buffer, uint64_t length) {
    if (file == NO_PLATFORM_FILE || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t done = 0;
    // Only a read of 0 means the end.
    while (done < length) {
        DWORD chunk = 0;
        OVERLAPPED where{};
        if (!next_piece(offset, length, done, &chunk, &where)) break;
        DWORD got = 0;
        if (!ReadFile(handle_of(file), out + done, chunk, &got, &where)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return static_cast<int64_t>(done);
}

int64_t platform_file_size(PlatformFile file) {
    LARGE_INTEGER size;
    if (file == NO_PLATFORM_FILE || !GetFileSizeEx(handle_of(file), &size)) return -1;
    return static_cast<int64_t>(size.QuadPart);
}

void platform_file_close(PlatformFile file) {
    if (file == NO_PLATFORM_FILE) return;
    serial_port_closed(file);
    CloseHandle(handle_of(file));
}

FileFailure platform_file_delete(const std::string& name) {
    // A directory is simply not a file that could be deleted here, as on every system.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileFailure::NOT_FOUND;
    if (DeleteFileA(name.c_str())) return FileFailure::NONE;
    return failure_of(GetLastError());
}

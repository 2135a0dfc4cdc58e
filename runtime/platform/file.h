// Files by name: opening with an access, a share code and a disposition, reading and
// writing at any offset, size, truncation, byte-range locks, closing, and deleting.
//
// Names end at their first zero byte, as the system sees them. Failures come back as a
// FileFailure that every system can report, so that the statements above map them to the
// run-time errors without knowing the system's own error numbers.
#pragma once

#include <cstdint>
#include <string>

// Why a file operation was refused.
enum class FileFailure : uint8_t {
    NONE,
    NOT_FOUND,       // no such file, or a name the system cannot use
    PATH_NOT_FOUND,  // a directory on the way to the file does not exist
    ACCESS_DENIED,   // permissions, write protection, sharing or a lock refused it
    NOT_READY,       // the device is missing or not ready
    OTHER,           // too many open files, a read or write fault
};

// An open file; NO_PLATFORM_FILE when there is none.
using PlatformFile = int32_t;
inline constexpr PlatformFile NO_PLATFORM_FILE = -1;

// Opens the existing file name for reading without ever waiting for a writer;
// NO_PLATFORM_FILE, with *failure set, when that is refused.
PlatformFile platform_file_open_read(const std::string& name, FileFailure* failure);

// Reads up to length bytes at offset into buffer; the number read, short only at the end
// of the file, or -1 when the read fails.
int64_t platform_file_read_at(PlatformFile file, uint64_t offset, void* buffer, uint64_t length);

// The size of the file in bytes, or -1 when the system cannot tell.
int64_t platform_file_size(PlatformFile file);

// Closes the file; NO_PLATFORM_FILE is ignored.
void platform_file_close(PlatformFile file);

// What an open asks for: the access, what other opens may do meanwhile, and whether the
// file must exist or is created or emptied.
struct FileOpenRequest {
    bool read;
    bool write;
    uint8_t others_may_read;   // other opens may read while this one is open
    uint8_t others_may_write;  // other opens may write while this one is open
    uint8_t disposition;       // a FileDisposition
};

enum FileDisposition : uint8_t {
    FILE_OPEN_EXISTING = 0,  // the file must exist
    FILE_OPEN_ALWAYS = 1,    // opened, or created when missing
    FILE_OPEN_EMPTIED = 2,   // opened or created, then emptied once the share rules allow it
};

// Opens name (backslashes and slashes both separate directories) as request asks, with
// the share rules kept against every other open of this process and of other processes of
// this runtime; NO_PLATFORM_FILE, with *failure set, when that is refused.
PlatformFile platform_file_open(const std::string& name, const FileOpenRequest& request,
                                FileFailure* failure);

// Writes length bytes at offset; the number written, or -1 when nothing could be.
int64_t platform_file_write_at(PlatformFile file, uint64_t offset, const void* buffer,
                               uint64_t length, FileFailure* failure);

// Locks length bytes from first against every other open; ACCESS_DENIED when another open
// holds any of them or this one already locked part of them.
FileFailure platform_file_lock(PlatformFile file, uint64_t first, uint64_t length);

// Unlocks a region platform_file_lock locked with exactly these bounds; ACCESS_DENIED for
// any other region.
FileFailure platform_file_unlock(PlatformFile file, uint64_t first, uint64_t length);

// The largest region length a lock may cover; a whole-file lock takes this many bytes
// from 0.
inline constexpr uint64_t FILE_LOCK_WHOLE_LENGTH = uint64_t{1} << 60;

// Deletes the file name (never a directory); FileFailure::NONE when it is gone.
FileFailure platform_file_delete(const std::string& name);

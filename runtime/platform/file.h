// Files by name: opening an existing file for reading, reading it at any offset, its
// size, closing it, and deleting a file.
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

// Deletes the file name (never a directory); FileFailure::NONE when it is gone.
FileFailure platform_file_delete(const std::string& name);

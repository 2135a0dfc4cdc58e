// The file statements over the streams bound to file numbers.
//
// Every statement checks its file number first: a number that is not open raises 52.
// Program thread only.
#pragma once

#include <cstdint>

#include "runtime/core/arguments.h"
#include "runtime/strings/strings.h"

// ---------------------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------------------

// The access clause of open_file.
enum OpenAccess : int32_t {
    OPEN_ACCESS_DEFAULT = 0,  // as the mode asks
    OPEN_ACCESS_READ_WRITE = 1,
    OPEN_ACCESS_READ = 2,
    OPEN_ACCESS_WRITE = 3,
};

// The lock clause of open_file: what other opens may do while the file is open.
enum OpenLock : int32_t {
    OPEN_LOCK_DEFAULT = 0,     // others may read and write
    OPEN_LOCK_SHARED = 1,      // others may read and write
    OPEN_LOCK_READ_WRITE = 2,  // others may do neither
    OPEN_LOCK_READ = 3,        // others may write only
    OPEN_LOCK_WRITE = 4,       // others may read only
};

// Opens name under file_number in mode (a FileMode, FILE_MODE_APPEND included; 0 means
// random) with an OpenAccess and an OpenLock; a random file's records are record_length
// bytes when given (-1: the default), else 128.
void open_file(const StrDesc* name, int32_t mode, int32_t access, int32_t lock, int32_t file_number,
               int32_t record_length, Given record_length_given);

// open_file with the mode named by the first letter of mode_letter (R, B, I, O or A, in
// any case; anything else raises 54) and neither clause.
void open_file_short(const StrDesc* mode_letter, int32_t file_number, const StrDesc* name,
                     int32_t record_length, Given record_length_given);

// Closes file_number when it is open (a negative number: that connection); without a
// number closes every connection and every file.
void close_file(int32_t file_number, Given file_number_given);

// The stream layer: open files and serial ports as streams, the file-number table that
// binds the program's file numbers to them, and the low-level result codes the statements
// translate into run-time errors.
//
// A stream is an index into a growable table of FileStream records; a freed slot goes on
// a stack and is taken again, zeroed, before the table grows. Every transfer goes straight
// to the system at the stream's own position, with no buffer of its own, so nothing
// written can be lost by a close that never comes. Program thread only (the exit sequence
// closes the streams after the program thread has parked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/strings/strings.h"

// Low-level result codes between the stream layer and the statements.
enum StreamCode : int32_t {
    STREAM_OK = 0,
    STREAM_SHORT_WRITE = -1,
    STREAM_NO_SUCH_STREAM = -2,
    STREAM_NO_ACCESS = -3,
    STREAM_NEGATIVE = -4,
    STREAM_FILE_NOT_FOUND = -5,
    STREAM_PATH_NOT_FOUND = -6,
    STREAM_DENIED = -7,
    STREAM_DEVICE_UNAVAILABLE = -8,
    STREAM_OTHER_FAILURE = -9,
    STREAM_AT_END = -10,
    STREAM_BAD_PORT_NAME = -11,
};

// A stream's mode. The opening statements also take FILE_MODE_APPEND, which is stored as
// FILE_MODE_OUTPUT once the stream is positioned at the end.
enum FileMode : uint8_t {
    FILE_MODE_RANDOM = 1,
    FILE_MODE_BINARY = 2,
    FILE_MODE_INPUT = 3,
    FILE_MODE_OUTPUT = 4,
    FILE_MODE_APPEND = 5,
};

// Access bits of stream_open.
inline constexpr int32_t STREAM_ACCESS_READ = 1;
inline constexpr int32_t STREAM_ACCESS_WRITE = 2;

// Share codes of stream_open: what other opens of the same file may do meanwhile.
enum ShareCode : int32_t {
    SHARE_READ_WRITE = 0,  // others may read and write
    SHARE_WRITE = 1,       // others may write
    SHARE_READ = 2,        // others may read
    SHARE_NONE = 3,        // no other open
};

// Disposition codes of stream_open.
enum Disposition : int32_t {
    DISPOSITION_EXISTING = 0,    // the file must exist
    DISPOSITION_APPEND = 1,      // opened or created
    DISPOSITION_TRUNCATE = 2,    // opened or created, emptied after the open succeeded
    DISPOSITION_READ_WRITE = 3,  // opened or created; read-only, then write-only, on refusal
};

// A serial-port name as parse_port_name reads it.
struct ComSettings {
    int32_t port;  // 1-255; 0 = the stream is not a port
    int32_t speed;
    char parity;  // N, E, O, S, M, or P for PE
    int32_t data_bits;
    int32_t stop_bits_tenths;  // 10, 15 or 20
    bool ascii, line_feed, request_to_send_off, transmit_buffer, receive_buffer;
    uint32_t cd_ms, cs_ms, ds_ms, op_ms;

    // Equal when every setting is.
    bool operator==(const ComSettings&) const = default;
};

// A variable bound to a span of a random-access record buffer.
struct FieldBinding {
    StrDesc* string;
    uint64_t offset;
    uint64_t length;
};

// One open file or serial port.
struct FileStream {
    uint64_t serial;  // from a process-wide counter that starts at 1
    uint8_t in_use;
    uint8_t can_read, can_write;
    uint8_t share_flags;  // the ShareCode given to stream_open
    uint64_t position;    // byte offset of the next transfer
    uint8_t at_end;       // a read ran into the end of the file or met byte 26
    int32_t file_number;  // 0 if none
    uint8_t mode;         // a FileMode; append is stored as FILE_MODE_OUTPUT
    uint64_t record_length;
    std::vector<uint8_t> record_buffer;
    std::vector<FieldBinding> field_bindings;
    uint64_t column;  // 1-based output column of text output
    ComSettings com;
};

// The record length of a random-access file opened without one.
inline constexpr uint64_t DEFAULT_RECORD_LENGTH = 128;

// ---------------------------------------------------------------------------------------
// The stream table and the file-number table
// ---------------------------------------------------------------------------------------
// The open stream's record, or null.
FileStream* stream_record(int32_t stream);

// The stream bound to an open file number, or -1.
int32_t file_stream_of(int32_t file_number);

// The highest file number. The table grows to any number a statement names, so a number
// beyond every real program's reach would otherwise make it take gigabytes.
inline constexpr int32_t FILE_NUMBER_MAX = 32767;

// -2 if n < 1 or above FILE_NUMBER_MAX; 1 if n is open; 0 if it is free (the table first
// grows to n).
int32_t file_number_state(int32_t n);

// The lowest free file number from 1, or the table size + 1.
int32_t free_file_number();

// Binds file number n (grown to) to stream.
void bind_file_number(int32_t n, int32_t stream);

// ---------------------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------------------
// Opens the file or port name (ends at its first zero byte) with the access bits, a
// ShareCode and a Disposition; the stream index, or a negative code.
int32_t stream_open(const uint8_t* name, size_t name_length, int32_t access, int32_t share,
                    int32_t disposition);

// Releases the field bindings and record buffer, closes the system file, unbinds the file
// number and frees the slot; 0, or -2.
int32_t stream_close(int32_t stream);

// Reads length bytes at position (-1 = the current one) into buffer, moving on by what was
// read (*transferred, when not null); STREAM_AT_END, with at_end set, when it was short.
int32_t stream_read(int32_t stream, int64_t position, void* buffer, uint64_t length,
                    uint64_t* transferred);

// Writes length bytes at position (-1 = the current one) and moves on by what was written.
int32_t stream_write(int32_t stream, int64_t position, const void* buffer, uint64_t length);

// Moves the stream to byte offset and clears at_end.
int32_t stream_seek(int32_t stream, int64_t offset);

// The stream's position, or -2.
int64_t stream_tell(int32_t stream);

// The file's size in bytes (a port: 0), or a negative code.
int64_t stream_size(int32_t stream);

// Locks bytes first to last (last -1: the whole file) against other opens.
int32_t stream_lock(int32_t stream, int64_t first, int64_t last);

// Unlocks exactly a region stream_lock locked; any other region gives -7.
int32_t stream_unlock(int32_t stream, int64_t first, int64_t last);

// A serial port: the bytes in its input queue; a file: 0; no stream: -2.
int64_t stream_bytes_waiting(int32_t stream);

// The run-time error of a failed stream_open for the opening statements.
ErrorCode stream_open_error(int32_t code);

// The run-time error of a negative code for the statements other than the opening ones.
ErrorCode stream_code_error(int32_t code);

// Reads name as a serial-port name: false for an ordinary file name; true with
// *settings filled, or with *malformed set when its settings are not valid.
bool parse_port_name(const uint8_t* name, size_t length, ComSettings* settings, bool* malformed);

// Frees what the variables bound to the stream's record buffer hold of it and clears the
// bindings (provided by the field statements).
void release_field_bindings(FileStream& stream);

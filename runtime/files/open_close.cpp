// Opening files and ports under file numbers, and closing them.
#include "runtime/core/errors.h"
#include "runtime/files/connections.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/private/file_access.h"
#include "runtime/files/private/stream_state.h"

namespace {

// Only checked at the first byte of an input file; a file starting with it reads as already at its
// end.
constexpr uint8_t END_OF_FILE_BYTE = 26;

// Relies on the modes being numbered without gaps from random to append; open_file turns mode 0
// into random before this check.
bool valid_mode(int32_t mode) {
    return mode >= FILE_MODE_RANDOM && mode <= FILE_MODE_APPEND;
}

// Sets the stream up for its mode once it is bound: the record buffer, the end for
// appending, the end-of-file byte at the start of an input file.
void prepare_stream(int32_t stream, int32_t mode, int32_t record_length, Given given) {
    FileStream& s = *stream_record(stream);
    // Append is kept as output once the stream sits at the end, so print_to_file, which takes only
    // output mode, writes to appended files the same way.
    s.mode = static_cast<uint8_t>(mode == FILE_MODE_APPEND ? FILE_MODE_OUTPUT : mode);
    s.column = 1;
    if (mode == FILE_MODE_RANDOM) {
        // A given length of -1 also picks the default; open_file has already refused 0 and
        // anything below -1.
        s.record_length = given && record_length != -1 ? static_cast<uint64_t>(record_length)
                                                       : DEFAULT_RECORD_LENGTH;
        s.record_buffer.assign(s.record_length, 0);
    }
    const int64_t size = stream_size(stream);
    // Writes in append mode then follow the file's existing bytes; an empty file needs no seek.
    if (mode == FILE_MODE_APPEND && size > 0) stream_seek(stream, size);
    if (mode == FILE_MODE_INPUT && size > 0) {
        uint8_t first = 0;
        // Only the first byte is peeked; a failed read raises an error but the stream is still
        // rewound and stays bound.
        const int32_t code = stream_read(stream, -1, &first, 1, nullptr);
        if (code != STREAM_OK) {
            raise_error(static_cast<int32_t>(code == STREAM_DENIED ? ERROR_PERMISSION_DENIED
                                                                   : ERROR_PATH_FILE_ACCESS));
        }
        stream_seek(stream, 0);
        // After the seek, which starts every stream afresh.
        if (code == STREAM_OK && first == END_OF_FILE_BYTE) s.at_end = 1;
    }
}

}  // namespace

// Maps a negative open result to a program error; any code not listed, including unknown ones,
// becomes file not found.
ErrorCode stream_open_error(int32_t code) {
    switch (code) {
        case STREAM_PATH_NOT_FOUND:
            return ERROR_PATH_NOT_FOUND;
        case STREAM_DENIED:
            return ERROR_PERMISSION_DENIED;
        case STREAM_DEVICE_UNAVAILABLE:
            return ERROR_DEVICE_UNAVAILABLE;
        case STREAM_BAD_PORT_NAME:
            return ERROR_BAD_FILE_NAME;
        default:
            return ERROR_FILE_NOT_FOUND;
    }
}

void open_file(const StrDesc* name, int32_t mode, int32_t access, int32_t lock, int32_t file_number,
               int32_t record_length, Given record_length_given) {
    if (error_pending()) return;
    if (mode == 0) mode = FILE_MODE_RANDOM;
    // -1 is the only negative length accepted and stands for the default length.
    if (record_length_given && (record_length == 0 || record_length < -1)) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return;
    }
    if (!valid_mode(mode) || access < OPEN_ACCESS_DEFAULT || access > OPEN_ACCESS_WRITE ||
        lock < OPEN_LOCK_DEFAULT || lock > OPEN_LOCK_WRITE) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return;
    }
    // A negative state means the number is outside the table, a positive one that it is already
    // bound.
    const int32_t state = file_number_state(file_number);
    if (state != 0) {
        raise_error(static_cast<int32_t>(state < 0 ? ERROR_BAD_FILE_NAME_OR_NUMBER
                                                   : ERROR_FILE_ALREADY_OPEN));
        return;
    }

    int32_t wanted = STREAM_ACCESS_READ | STREAM_ACCESS_WRITE;
    int32_t disposition = DISPOSITION_READ_WRITE;
    switch (mode) {
        case FILE_MODE_INPUT:
            wanted = STREAM_ACCESS_READ;
            disposition = DISPOSITION_EXISTING;
            break;
        case FILE_MODE_OUTPUT:
            wanted = STREAM_ACCESS_WRITE;
            disposition = DISPOSITION_TRUNCATE;
            break;
        case FILE_MODE_APPEND:
            wanted = STREAM_ACCESS_WRITE;
            disposition = DISPOSITION_APPEND;
            break;
        default:
            break;
    }
    // An explicit access overrides the mode's bits through ACCESS_BITS, indexed by access (entry 0
    // is never read, since default skips this branch); random and binary then open with the append
    // disposition instead of read-write.
    if (access != OPEN_ACCESS_DEFAULT) {
        constexpr int32_t ACCESS_BITS[] = {0, STREAM_ACCESS_READ | STREAM_ACCESS_WRITE,
                                           STREAM_ACCESS_READ, STREAM_ACCESS_WRITE};
        wanted = ACCESS_BITS[access];
        if (disposition == DISPOSITION_READ_WRITE) disposition = DISPOSITION_APPEND;
    }
    // clang-format off
    //                                     default  shared  read-write  read  write
    constexpr int32_t SHARE_OF_LOCK[] = {SHARE_READ_WRITE, SHARE_READ_WRITE, SHARE_NONE,
                                         SHARE_WRITE, SHARE_READ};
    // clang-format on

    const int32_t stream = stream_open(name->text, static_cast<size_t>(name->length), wanted,
                                       SHARE_OF_LOCK[lock], disposition);
    // A failed open returns its negative stream code, which stream_open_error turns into the
    // raised error.
    if (stream < 0) {
        raise_error(static_cast<int32_t>(stream_open_error(stream)));
        return;
    }
    // The number is bound before the stream is prepared, so an error raised while reading the
    // first byte still leaves the file open under that number.
    bind_file_number(file_number, stream);
    prepare_stream(stream, mode, record_length, record_length_given);
}

void open_file_short(const StrDesc* mode_letter, int32_t file_number, const StrDesc* name,
                     int32_t record_length, Given record_length_given) {
    if (error_pending()) return;
    int32_t mode = 0;
    if (mode_letter->length > 0) {
        // Clearing bit 0x20 folds lower-case letters onto upper case, so "i" and "Input" both open
        // for input; only the first character counts.
        switch (mode_letter->text[0] & ~0x20) {
            case 'R':
                mode = FILE_MODE_RANDOM;
                break;
            case 'B':
                mode = FILE_MODE_BINARY;
                break;
            case 'I':
                mode = FILE_MODE_INPUT;
                break;
            case 'O':
                mode = FILE_MODE_OUTPUT;
                break;
            case 'A':
                mode = FILE_MODE_APPEND;
                break;
            default:
                break;
        }
    }
    // An empty or unknown mode letter ends here with bad file mode, before the name is looked at.
    if (mode == 0) {
        raise_error(static_cast<int32_t>(ERROR_BAD_FILE_MODE));
        return;
    }
    open_file(name, mode, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, file_number, record_length,
              record_length_given);
}

void close_every_file() {
    // Connections go first through their hooks when any are installed; then every table entry
    // bound to a stream (non-negative) is closed.
    if (const ConnectionHooks* hooks = connection_hooks()) hooks->close_all();
    const size_t count = stream_tables.file_numbers.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t stream = stream_tables.file_numbers[i];
        if (stream >= 0) stream_close(stream);
    }
}

void close_file(int32_t file_number, Given file_number_given) {
    if (error_pending()) return;
    if (file_number_given) {
        // A number owned by a connection is closed through its hooks only; an unbound number is
        // passed over without an error.
        if (const ConnectionHooks* hooks = connection_for(file_number)) {
            hooks->close(file_number);
            return;
        }
        const int32_t stream = file_stream_of(file_number);
        if (stream >= 0) stream_close(stream);
        return;
    }
    // With no number given, everything is closed, connections included.
    close_every_file();
}

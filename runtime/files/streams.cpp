// Streams: opening files and serial ports, transfers at the stream's position, sizes,
// region locks, closing, and the translation of result codes into run-time errors.
#include <algorithm>
#include <string>

#include "runtime/core/lifecycle.h"
#include "runtime/files/private/stream_state.h"
#include "runtime/platform/serial.h"

namespace {

// A port's wait ends early once the program is being stopped, so that closing the window
// never waits out a long time-out.
bool stopping() {
    return exit_in_progress.load(std::memory_order_acquire) != 0 ||
           stop_requested.load(std::memory_order_acquire) != 0;
}

// Not range-checked: callers look the stream up with stream_record first.
PlatformFile handle_of(int32_t stream) {
    return stream_tables.handles[static_cast<size_t>(stream)];
}

// Any other failure, NONE included, is reported as STREAM_FILE_NOT_FOUND.
int32_t code_of(FileFailure failure) {
    switch (failure) {
        case FileFailure::PATH_NOT_FOUND:
            return STREAM_PATH_NOT_FOUND;
        case FileFailure::OTHER:
            return STREAM_OTHER_FAILURE;
        case FileFailure::ACCESS_DENIED:
            return STREAM_DENIED;
        case FileFailure::NOT_READY:
            return STREAM_DEVICE_UNAVAILABLE;
        default:
            return STREAM_FILE_NOT_FOUND;
    }
}

// SHARE_READ_WRITE lets others both read and write, SHARE_READ only read, SHARE_WRITE only write,
// and any other share neither. Any disposition other than EXISTING or TRUNCATE opens the file,
// creating it when absent.
FileOpenRequest request_for(const FileStream& s, int32_t share, int32_t disposition) {
    FileOpenRequest request{};
    request.read = s.can_read != 0;
    request.write = s.can_write != 0;
    request.others_may_read = share == SHARE_READ_WRITE || share == SHARE_READ;
    request.others_may_write = share == SHARE_READ_WRITE || share == SHARE_WRITE;
    request.disposition = disposition == DISPOSITION_EXISTING   ? FILE_OPEN_EXISTING
                          : disposition == DISPOSITION_TRUNCATE ? FILE_OPEN_EMPTIED
                                                                : FILE_OPEN_ALWAYS;
    return request;
}

// The parsed port settings pass through unchanged, except that binary is the opposite of ascii.
// ds_ms becomes the read time-out and cs_ms the write time-out.
PlatformFile open_port(FileStream& s, FileFailure* failure) {
    SerialConfig config{};
    config.port = s.com.port;
    config.speed = s.com.speed;
    config.parity = s.com.parity;
    config.data_bits = s.com.data_bits;
    config.stop_bits_tenths = s.com.stop_bits_tenths;
    config.request_to_send_off = s.com.request_to_send_off;
    config.binary = !s.com.ascii;
    config.read_timeout_ms = s.com.ds_ms;
    config.write_timeout_ms = s.com.cs_ms;
    const PlatformFile port = platform_serial_open(config, s.can_read, s.can_write, failure);
    // Whatever the device refused, the program meets one error for it.
    if (port == NO_PLATFORM_FILE) *failure = FileFailure::NOT_READY;
    return port;
}

// Opens the file; a read-and-write open that may also create the file falls back to
// reading only, then to writing only, as the permissions and share rules allow.
PlatformFile open_file_for(FileStream& s, const std::string& name, int32_t share,
                           int32_t disposition, FileFailure* failure) {
    PlatformFile file = platform_file_open(name, request_for(s, share, disposition), failure);
    // Only DISPOSITION_READ_WRITE falls back; every other disposition reports the first failure.
    if (file != NO_PLATFORM_FILE || disposition != DISPOSITION_READ_WRITE) return file;
    const FileFailure first_failure = *failure;
    const uint8_t could_read = s.can_read;
    const uint8_t could_write = s.can_write;
    // Only the directions first asked for are tried. For example, access 3 on a file that may only
    // be read fails, then opens for reading with can_write left at 0, so later writes get
    // STREAM_NO_ACCESS.
    if (could_read) {
        s.can_read = 1;
        s.can_write = 0;
        file = platform_file_open(name, request_for(s, share, disposition), failure);
        if (file != NO_PLATFORM_FILE) return file;
    }
    if (could_write) {
        s.can_read = 0;
        s.can_write = 1;
        file = platform_file_open(name, request_for(s, share, disposition), failure);
        if (file != NO_PLATFORM_FILE) return file;
    }
    // On total failure the flags are restored and the first failure is reported, so the error
    // speaks of the access the program asked for.
    s.can_read = could_read;
    s.can_write = could_write;
    *failure = first_failure;
    return NO_PLATFORM_FILE;
}

// The stream for a transfer, or the code that refuses it.
int32_t check_transfer(int32_t stream, int64_t position, bool writing) {
    // The checks run in order: missing stream, then wrong direction, then position. A position of
    // -1 means the stream's own position; anything below that is refused.
    const FileStream* s = stream_record(stream);
    if (s == nullptr) return STREAM_NO_SUCH_STREAM;
    if (!(writing ? s->can_write : s->can_read)) return STREAM_NO_ACCESS;
    if (position < -1) return STREAM_NEGATIVE;
    return STREAM_OK;
}

}  // namespace

int32_t stream_open(const uint8_t* name, size_t name_length, int32_t access, int32_t share,
                    int32_t disposition) {
    // Arguments are checked before a slot is taken, so this refusal has nothing to free. Access
    // may use only its two low bits.
    if (share < SHARE_READ_WRITE || share > SHARE_NONE || disposition < DISPOSITION_EXISTING ||
        disposition > DISPOSITION_READ_WRITE || (access & ~3) != 0) {
        return STREAM_NEGATIVE;
    }
    // The system sees the name up to its first zero byte.
    std::string text;
    if (name_length > 0) text.assign(reinterpret_cast<const char*>(name), name_length);
    // find gives npos when there is no zero byte, and min then keeps the whole name. For example,
    // "a.txt", a zero, then "x" becomes "a.txt".
    text.resize(std::min(text.size(), text.find('\0')));

    // The slot is taken before parsing because parse_port_name writes into s.com; each failure
    // path below frees it again.
    const int32_t stream = stream_take_slot();
    FileStream& s = stream_tables.streams[static_cast<size_t>(stream)];
    s.can_read = (access & STREAM_ACCESS_READ) != 0;
    s.can_write = (access & STREAM_ACCESS_WRITE) != 0;
    s.share_flags = static_cast<uint8_t>(share);
    s.position = 0;

    bool malformed = false;
    const bool is_port = parse_port_name(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                         &s.com, &malformed);
    if (is_port && malformed) {
        stream_free_slot(stream);
        return STREAM_BAD_PORT_NAME;
    }
    // A zero com.port marks the stream as a file: reads, writes, sizes and locks branch on it.
    if (!is_port) s.com = ComSettings{};

    FileFailure failure = FileFailure::NONE;
    const PlatformFile file =
        is_port ? open_port(s, &failure) : open_file_for(s, text, share, disposition, &failure);
    if (file == NO_PLATFORM_FILE) {
        stream_free_slot(stream);
        return code_of(failure);
    }
    // The handle is stored only on success, so a failed open leaves no stream behind.
    stream_tables.handles[static_cast<size_t>(stream)] = file;
    return stream;
}

// Bindings are released, the handle closed and the file number unbound before the slot is freed. A
// second close then finds no record and gives STREAM_NO_SUCH_STREAM.
int32_t stream_close(int32_t stream) {
    FileStream* s = stream_record(stream);
    if (s == nullptr) return STREAM_NO_SUCH_STREAM;
    release_field_bindings(*s);
    platform_file_close(handle_of(stream));
    if (s->file_number > 0) unbind_file_number(s->file_number);
    stream_free_slot(stream);
    return STREAM_OK;
}

int32_t stream_read(int32_t stream, int64_t position, void* buffer, uint64_t length,
                    uint64_t* transferred) {
    // Cleared first, so a refused call reports 0 bytes moved.
    if (transferred != nullptr) *transferred = 0;
    const int32_t refused = check_transfer(stream, position, false);
    if (refused != STREAM_OK) return refused;
    FileStream& s = *stream_record(stream);
    if (position >= 0) s.position = static_cast<uint64_t>(position);
    // A port reads whatever the device delivers, with no position, and stopping cuts its wait
    // short. A file reads at s.position. Both advance s.position by the bytes got.
    const int64_t got = s.com.port != 0
                            ? platform_serial_read(handle_of(stream), buffer, length, stopping)
                            : platform_file_read_at(handle_of(stream), s.position, buffer, length);
    if (got < 0) return STREAM_OTHER_FAILURE;
    s.position += static_cast<uint64_t>(got);
    if (transferred != nullptr) *transferred = static_cast<uint64_t>(got);
    // A file that shrank or vanished while open is simply shorter: its end is met here.
    if (static_cast<uint64_t>(got) < length) {
        // The bytes got are still counted: length 100 and got 40 leave the position 40 further on,
        // transferred at 40, and STREAM_AT_END. Of the code shown, only stream_seek clears at_end.
        s.at_end = 1;
        return STREAM_AT_END;
    }
    return STREAM_OK;
}

int32_t stream_write(int32_t stream, int64_t position, const void* buffer, uint64_t length) {
    const int32_t refused = check_transfer(stream, position, true);
    if (refused != STREAM_OK) return refused;
    FileStream& s = *stream_record(stream);
    if (position >= 0) s.position = static_cast<uint64_t>(position);
    // A zero-length write still moves the position when one is given, but makes no system call.
    if (length == 0) return STREAM_OK;
    FileFailure failure = FileFailure::NONE;
    const int64_t put =
        s.com.port != 0
            ? platform_serial_write(handle_of(stream), buffer, length, stopping)
            : platform_file_write_at(handle_of(stream), s.position, buffer, length, &failure);
    // A port write fills in no failure, so its failures come out as STREAM_OTHER_FAILURE.
    if (put < 0)
        return failure == FileFailure::ACCESS_DENIED ? STREAM_DENIED : STREAM_OTHER_FAILURE;
    s.position += static_cast<uint64_t>(put);
    // The position moves only by the bytes actually written, even when the write falls short.
    return static_cast<uint64_t>(put) < length ? STREAM_SHORT_WRITE : STREAM_OK;
}

int32_t stream_seek(int32_t stream, int64_t offset) {
    FileStream* s = stream_record(stream);
    if (s == nullptr) return STREAM_NO_SUCH_STREAM;
    // There is no check against the file's size: any non-negative offset is accepted, and at_end
    // is cleared.
    if (offset < 0) return STREAM_NEGATIVE;
    s->position = static_cast<uint64_t>(offset);
    s->at_end = 0;
    return STREAM_OK;
}

int64_t stream_tell(int32_t stream) {
    const FileStream* s = stream_record(stream);
    // A missing stream gives the code itself in place of a position.
    return s == nullptr ? int64_t{STREAM_NO_SUCH_STREAM} : static_cast<int64_t>(s->position);
}

int64_t stream_size(int32_t stream) {
    const FileStream* s = stream_record(stream);
    if (s == nullptr) return STREAM_NO_SUCH_STREAM;
    // Ports have no size: 0.
    if (s->com.port != 0) return 0;
    const int64_t size = platform_file_size(handle_of(stream));
    return size < 0 ? int64_t{STREAM_OTHER_FAILURE} : size;
}

namespace {

// The region of bytes first to last (-1: the whole file) as a start and a length, or the
// code that refuses it.
int32_t lock_bounds(int32_t stream, int64_t first, int64_t last, uint64_t* start,
                    uint64_t* length) {
    const FileStream* s = stream_record(stream);
    if (s == nullptr) return STREAM_NO_SUCH_STREAM;
    // A last of -1 means the whole file, whatever first is.
    if (last == -1) {
        *start = 0;
        *length = FILE_LOCK_WHOLE_LENGTH;
        return s->com.port != 0 ? STREAM_OTHER_FAILURE : STREAM_OK;
    }
    if (first < 0 || last < first) return STREAM_NEGATIVE;
    // Keeps last below the whole-file length, so the computed length never exceeds it. For
    // example, first 10 and last 19 give start 10 and length 10. Ports are refused only after the
    // bounds pass, so a bad region on a port still gives STREAM_NEGATIVE.
    if (static_cast<uint64_t>(last) >= FILE_LOCK_WHOLE_LENGTH) return STREAM_NEGATIVE;
    *start = static_cast<uint64_t>(first);
    *length = static_cast<uint64_t>(last - first) + 1;
    return s->com.port != 0 ? STREAM_OTHER_FAILURE : STREAM_OK;
}

int32_t lock_code(FileFailure failure) {
    if (failure == FileFailure::NONE) return STREAM_OK;
    return failure == FileFailure::ACCESS_DENIED ? STREAM_DENIED : STREAM_OTHER_FAILURE;
}

}  // namespace

int32_t stream_lock(int32_t stream, int64_t first, int64_t last) {
    uint64_t start = 0;
    uint64_t length = 0;
    const int32_t refused = lock_bounds(stream, first, last, &start, &length);
    if (refused != STREAM_OK) return refused;
    return lock_code(platform_file_lock(handle_of(stream), start, length));
}

int32_t stream_unlock(int32_t stream, int64_t first, int64_t last) {
    uint64_t start = 0;
    uint64_t length = 0;
    const int32_t refused = lock_bounds(stream, first, last, &start, &length);
    if (refused != STREAM_OK) return refused;
    return lock_code(platform_file_unlock(handle_of(stream), start, length));
}

int64_t stream_bytes_waiting(int32_t stream) {
    const FileStream* s = stream_record(stream);
    if (s == nullptr) return STREAM_NO_SUCH_STREAM;
    // Files have nothing waiting: 0.
    if (s->com.port == 0) return 0;
    const int64_t waiting = platform_serial_bytes_waiting(handle_of(stream));
    return waiting < 0 ? int64_t{STREAM_OTHER_FAILURE} : waiting;
}

// Any code not listed, such as STREAM_AT_END, STREAM_SHORT_WRITE or STREAM_FILE_NOT_FOUND, becomes
// ERROR_PATH_FILE_ACCESS.
ErrorCode stream_code_error(int32_t code) {
    switch (code) {
        case STREAM_NO_SUCH_STREAM:
            return ERROR_INVALID_HANDLE;
        case STREAM_NO_ACCESS:
            return ERROR_BAD_FILE_MODE;
        case STREAM_NEGATIVE:
            return ERROR_ILLEGAL_FUNCTION_CALL;
        case STREAM_DENIED:
            return ERROR_PERMISSION_DENIED;
        default:
            return ERROR_PATH_FILE_ACCESS;
    }
}

// Positions, sizes and region locks of open files, counted in records in random mode and
// in bytes otherwise.
#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/private/file_access.h"

namespace {

// Input and output files report their position in blocks of this many bytes.
constexpr uint64_t TEXT_BLOCK_BYTES = 128;

uint64_t position_unit(const FileStream& record) {
    return record.mode == FILE_MODE_RANDOM ? record.record_length : 1;
}

// Locks or unlocks the region the statement names.
void lock_or_unlock(int32_t file_number, int64_t first, int64_t last, uint32_t given,
                    int32_t (*operation)(int32_t, int64_t, int64_t)) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return;
    if (record->mode == FILE_MODE_INPUT || record->mode == FILE_MODE_OUTPUT) given = 0;
    if (((given & REGION_FIRST_GIVEN) && first < 1) || ((given & REGION_LAST_GIVEN) && last < 1)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    int64_t first_byte = 0;
    int64_t last_byte = -1;
    if (given & REGION_FIRST_GIVEN) {
        const uint64_t unit = position_unit(*record);
        const int64_t end = (given & REGION_LAST_GIVEN) ? last : first;
        // A region backwards or beyond any offset the system can count names nothing.
        if (end < first || static_cast<uint64_t>(end) > INT64_MAX / unit) {
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        first_byte = static_cast<int64_t>(static_cast<uint64_t>(first - 1) * unit);
        last_byte = static_cast<int64_t>(static_cast<uint64_t>(end) * unit - 1);
    }
    const int32_t code = operation(stream, first_byte, last_byte);
    if (code == STREAM_OK) return;
    if (code == STREAM_DENIED) {
        raise_error(ERROR_PERMISSION_DENIED);
    } else if (code == STREAM_NEGATIVE) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
    } else if (code == STREAM_NO_SUCH_STREAM) {
        raise_error(ERROR_INVALID_HANDLE);
    } else {
        raise_error(ERROR_PATH_FILE_ACCESS);
    }
}

}  // namespace

void seek_statement(int32_t file_number, int64_t p) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return;
    const uint64_t unit = position_unit(*record);
    if (p < 1 || static_cast<uint64_t>(p - 1) > INT64_MAX / unit) {
        raise_error(ERROR_BAD_RECORD_NUMBER);
        return;
    }
    forget_file_reader();
    const int32_t code = stream_seek(stream, static_cast<int64_t>((p - 1) * unit));
    if (code != STREAM_OK) raise_stream_error(code);
}

int64_t seek_function(int32_t file_number) {
    if (error_pending()) return 0;
    FileStream* record = nullptr;
    if (open_stream(file_number, &record) < 0) return 0;
    return static_cast<int64_t>(record->position / position_unit(*record) + 1);
}

int64_t loc_function(int32_t file_number) {
    if (error_pending()) return 0;
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return 0;
    if (record->com.port != 0) return stream_bytes_waiting(stream);
    const uint64_t position = record->position;
    switch (record->mode) {
        case FILE_MODE_RANDOM:
            return static_cast<int64_t>(position / record->record_length + 1);
        case FILE_MODE_BINARY:
            return static_cast<int64_t>(position);
        default:
            return position == 0 ? 1 : static_cast<int64_t>((position - 1) / TEXT_BLOCK_BYTES + 1);
    }
}

int32_t eof_function(int32_t file_number) {
    if (error_pending()) return 0;
    if (const ConnectionHooks* hooks = connection_for(file_number))
        return hooks->at_end(file_number);
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return 0;
    if (record->mode == FILE_MODE_INPUT && record->com.port == 0) {
        // Bytes read ahead at the position show the end is not reached without asking the
        // system, which a reading loop would otherwise do once a line.
        if (file_reader_peek(stream, *record) >= 0) return record->at_end ? -1 : 0;
        const int64_t size = stream_size(stream);
        if (size >= 0 && record->position >= static_cast<uint64_t>(size)) return -1;
    }
    return record->at_end ? -1 : 0;
}

int64_t lof_function(int32_t file_number) {
    if (error_pending()) return 0;
    if (const ConnectionHooks* hooks = connection_for(file_number))
        return hooks->length(file_number);
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return 0;
    const int64_t size = stream_size(stream);
    if (size < 0) {
        raise_stream_error(static_cast<int32_t>(size));
        return 0;
    }
    return size;
}

void lock_region(int32_t file_number, int64_t first, int64_t last, uint32_t given) {
    lock_or_unlock(file_number, first, last, given, stream_lock);
}

void unlock_region(int32_t file_number, int64_t first, int64_t last, uint32_t given) {
    lock_or_unlock(file_number, first, last, given, stream_unlock);
}

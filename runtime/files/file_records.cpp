// Records and bytes: transfers of variables and strings in random and binary mode.
#include <cstring>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/private/file_access.h"

namespace {

enum class Direction { GET, PUT };

// One transfer's file: its stream (-1 when the statement does nothing), its record and the
// byte the transfer starts at (-1: the current position).
struct Transfer {
    int32_t stream = -1;
    FileStream* record = nullptr;
    int64_t start = -1;
};

// The statement's checks, done at once while an error is pending; a stream of -1 after
// raising the error.
Transfer begin_transfer(int32_t file_number, int64_t position, Given position_given,
                        Direction direction) {
    Transfer transfer;
    if (error_pending()) return transfer;
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return transfer;
    if (record->mode != FILE_MODE_RANDOM && record->mode != FILE_MODE_BINARY) {
        raise_error(ERROR_BAD_FILE_MODE);
        return transfer;
    }
    if (direction == Direction::GET ? !record->can_read : !record->can_write) {
        raise_error(ERROR_PATH_FILE_ACCESS);
        return transfer;
    }
    if (position_given) {
        const uint64_t unit = record->mode == FILE_MODE_RANDOM ? record->record_length : 1;
        // A record number whose byte offset cannot be counted names no record either.
        if (position < 1 || static_cast<uint64_t>(position - 1) > INT64_MAX / unit) {
            raise_error(ERROR_BAD_RECORD_NUMBER);
            return transfer;
        }
        transfer.start = static_cast<int64_t>(static_cast<uint64_t>(position - 1) * unit);
    }
    forget_file_reader();
    transfer.stream = stream;
    transfer.record = record;
    return transfer;
}

// The transfer's first byte as a file offset.
uint64_t start_offset(const FileStream& record, int64_t start) {
    return start >= 0 ? static_cast<uint64_t>(start) : record.position;
}

// In random mode a transfer shorter than the record still ends at the next record.
void to_next_record(int32_t stream, const FileStream& record, uint64_t first) {
    if (record.mode != FILE_MODE_RANDOM) return;
    const uint64_t next = (first / record.record_length + 1) * record.record_length;
    if (record.position != next) stream_seek(stream, static_cast<int64_t>(next));
}

// Reads length bytes at start into bytes, zeros past the end; false after raising.
bool read_bytes(int32_t stream, FileStream& record, int64_t start, void* bytes, uint64_t length) {
    const uint64_t first = start_offset(record, start);
    uint64_t transferred = 0;
    const int32_t code = stream_read(stream, start, bytes, length, &transferred);
    if (code != STREAM_OK && code != STREAM_AT_END) {
        raise_stream_error(code);
        return false;
    }
    if (transferred < length) {
        std::memset(static_cast<uint8_t*>(bytes) + transferred, 0, length - transferred);
        // The zeros count as read: the next transfer follows the whole variable.
        stream_seek(stream, static_cast<int64_t>(first + length));
    }
    record.at_end = transferred < length;
    return true;
}

bool write_bytes(int32_t stream, int64_t start, const void* bytes, uint64_t length) {
    const int32_t code = stream_write(stream, start, bytes, length);
    if (code != STREAM_OK) {
        raise_stream_error(code);
        return false;
    }
    return true;
}

// In random mode a transfer takes at most one record; false after raising.
bool fits_record(const FileStream& record, uint64_t length) {
    if (record.mode == FILE_MODE_RANDOM && length > record.record_length) {
        raise_error(ERROR_BAD_RECORD_LENGTH);
        return false;
    }
    return true;
}

void read_in_record(const Transfer& transfer, void* bytes, uint64_t length) {
    const uint64_t first = start_offset(*transfer.record, transfer.start);
    if (!read_bytes(transfer.stream, *transfer.record, transfer.start, bytes, length)) return;
    if (length < transfer.record->record_length)
        to_next_record(transfer.stream, *transfer.record, first);
}

void write_in_record(const Transfer& transfer, const void* bytes, uint64_t length) {
    const uint64_t first = start_offset(*transfer.record, transfer.start);
    if (!write_bytes(transfer.stream, transfer.start, bytes, length)) return;
    if (length < transfer.record->record_length)
        to_next_record(transfer.stream, *transfer.record, first);
}

// The length header of a string in a random-mode record.
std::vector<uint8_t> string_header(uint64_t length) {
    if (length <= FILE_SHORT_STRING_MAX) {
        return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    }
    std::vector<uint8_t> header(FILE_LONG_HEADER_BYTES);
    const uint16_t word = static_cast<uint16_t>(FILE_LONG_STRING_FLAG | (length & 0x7FFF));
    header[0] = static_cast<uint8_t>(word);
    header[1] = static_cast<uint8_t>(word >> 8);
    for (int32_t i = 0; i < 6; ++i)
        header[2 + i] = static_cast<uint8_t>(length >> (15 + 8 * i));
    return header;
}

void assign_bytes(StrDesc* variable, const uint8_t* bytes, uint64_t length) {
    StrDesc* text = string_new(static_cast<uint32_t>(length), TEMPORARY);
    if (length > 0) std::memcpy(text->text, bytes, length);
    string_assign(variable, text);
}

}  // namespace

// Connections have no positions: a position given with one is ignored.
void get_from_file(int32_t file_number, int64_t position, void* variable, uint64_t length,
                   Given position_given) {
    if (const ConnectionHooks* hooks = connection_for(file_number)) {
        if (!error_pending()) hooks->get_bytes(file_number, variable, length);
        return;
    }
    const Transfer transfer = begin_transfer(file_number, position, position_given, Direction::GET);
    if (transfer.stream < 0 || !fits_record(*transfer.record, length)) return;
    read_in_record(transfer, variable, length);
}

void put_to_file(int32_t file_number, int64_t position, const void* variable, uint64_t length,
                 Given position_given) {
    if (const ConnectionHooks* hooks = connection_for(file_number)) {
        if (!error_pending()) hooks->put_bytes(file_number, variable, length);
        return;
    }
    const Transfer transfer = begin_transfer(file_number, position, position_given, Direction::PUT);
    if (transfer.stream < 0 || !fits_record(*transfer.record, length)) return;
    write_in_record(transfer, variable, length);
}

void get_string_from_file(int32_t file_number, int64_t position, StrDesc* variable,
                          Given position_given) {
    if (const ConnectionHooks* hooks = connection_for(file_number)) {
        if (error_pending()) return;
        // A fixed-length string takes exactly its own length, like any fixed-size variable.
        if (variable->fixed) {
            hooks->get_bytes(file_number, variable->text, static_cast<uint64_t>(variable->length));
        } else {
            hooks->get_string(file_number, variable);
        }
        return;
    }
    const Transfer transfer = begin_transfer(file_number, position, position_given, Direction::GET);
    if (transfer.stream < 0) return;
    const int32_t stream = transfer.stream;
    FileStream* record = transfer.record;
    const int64_t start = transfer.start;
    if (record->mode == FILE_MODE_BINARY) {
        std::vector<uint8_t> bytes(static_cast<size_t>(variable->length));
        if (!read_bytes(stream, *record, start, bytes.data(), bytes.size())) return;
        assign_bytes(variable, bytes.data(), bytes.size());
        return;
    }
    if (record->record_length < FILE_SHORT_HEADER_BYTES) {
        raise_error(ERROR_BAD_RECORD_LENGTH);
        return;
    }
    const uint64_t record_length = record->record_length;
    std::vector<uint8_t> bytes(record_length);
    if (!read_bytes(stream, *record, start, bytes.data(), record_length)) return;
    const uint16_t word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    uint64_t length = word;
    uint64_t header_bytes = FILE_SHORT_HEADER_BYTES;
    if (word & FILE_LONG_STRING_FLAG) {
        header_bytes = FILE_LONG_HEADER_BYTES;
        if (record_length < header_bytes) return;
        length = word & 0x7FFF;
        for (int32_t i = 0; i < 6; ++i)
            length |= static_cast<uint64_t>(bytes[2 + i]) << (15 + 8 * i);
    }
    // A header that promises more than the record holds leaves the variable as it was.
    if (length > record_length - header_bytes || length > STRING_MAX_LENGTH) return;
    assign_bytes(variable, bytes.data() + header_bytes, length);
}

void put_string_to_file(int32_t file_number, int64_t position, const StrDesc* text,
                        Given position_given) {
    if (const ConnectionHooks* hooks = connection_for(file_number)) {
        if (!error_pending()) hooks->put_bytes(file_number, text->text, text->length);
        return;
    }
    const Transfer transfer = begin_transfer(file_number, position, position_given, Direction::PUT);
    if (transfer.stream < 0) return;
    const uint64_t length = static_cast<uint64_t>(text->length);
    if (transfer.record->mode == FILE_MODE_BINARY) {
        write_bytes(transfer.stream, transfer.start, text->text, length);
        return;
    }
    std::vector<uint8_t> bytes = string_header(length);
    if (!fits_record(*transfer.record, bytes.size() + length)) return;
    bytes.insert(bytes.end(), text->text, text->text + length);
    write_in_record(transfer, bytes.data(), bytes.size());
}

// Text output to files: the text, then a space, a step to the next print zone or a line
// end, with the file's column kept as the screen keeps its cursor column.
#include <algorithm>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/private/file_access.h"

namespace {

// Padding is written from here in pieces rather than built per call.
constexpr uint64_t SPACE_BUFFER_BYTES = 32;
const uint8_t space_bytes[SPACE_BUFFER_BYTES] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const uint8_t line_end_bytes[2] = {13, 10};

// Writes count spaces; false after raising the mapped error.
bool write_spaces(int32_t stream, FileStream& record, uint64_t count) {
    while (count > 0) {
        const uint64_t piece = std::min(count, SPACE_BUFFER_BYTES);
        const int32_t code = stream_write(stream, -1, space_bytes, piece);
        if (code != STREAM_OK) {
            raise_stream_error(code);
            return false;
        }
        record.column += piece;
        count -= piece;
    }
    return true;
}

}  // namespace

void print_to_file(int32_t file_number, const StrDesc* text, uint32_t after) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return;
    if (record->mode != FILE_MODE_OUTPUT) {
        raise_error(ERROR_BAD_FILE_MODE);
        return;
    }
    if (!record->can_write) {
        raise_error(ERROR_PATH_FILE_ACCESS);
        return;
    }
    forget_file_reader();
    if (text->length > 0) {
        const int32_t code = stream_write(stream, -1, text->text, text->length);
        if (code != STREAM_OK) {
            raise_stream_error(code);
            return;
        }
        // Only the bytes after the last carriage return move the column on; a line feed
        // alone leaves it where it was.
        const uint8_t* bytes = text->text;
        for (int32_t i = 0; i < text->length; ++i) {
            if (bytes[i] == 13) {
                record->column = 1;
            } else if (bytes[i] != 10) {
                ++record->column;
            }
        }
    }
    if ((after & FILE_PRINT_SPACE) && !write_spaces(stream, *record, 1)) return;
    if (after & FILE_PRINT_NEXT_ZONE) {
        if (!write_spaces(stream, *record, 1)) return;
        const uint64_t into_zone = (record->column - 1) % FILE_PRINT_ZONE_WIDTH;
        if (into_zone != 0 && !write_spaces(stream, *record, FILE_PRINT_ZONE_WIDTH - into_zone))
            return;
    }
    if (after & FILE_PRINT_NEW_LINE) {
        const int32_t code = stream_write(stream, -1, line_end_bytes, sizeof(line_end_bytes));
        if (code != STREAM_OK) {
            raise_stream_error(code);
            return;
        }
        record->column = 1;
    }
}

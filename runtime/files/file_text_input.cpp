// The text-input statements and the byte reader under them: lines, comma-separated
// fields, numbers and counted bytes from files opened for input.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/private/file_access.h"
#include "runtime/input/line_input.h"
#include "runtime/strings/number_text.h"

namespace {

constexpr uint8_t TAB = 9;
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr uint8_t SPACE = 32;
constexpr uint8_t QUOTE = 34;
constexpr uint8_t COMMA = 44;

// The most significant digits and exponent digits a number text holds; further digits end
// it.
constexpr int32_t NUMBER_DIGITS_MAX = 256;
constexpr int32_t EXPONENT_DIGITS_MAX = 18;

// Reading one byte per system call is far too slow for text files, so the reader keeps
// the bytes after the position of one stream. It trusts them only while the stream stands
// where the reader left it: any seek, close or reopen in between moves the position or the
// serial and the bytes are read again (an input stream cannot write). What another stream
// or process writes into the file shows from the next refill on, as with any buffered
// reader; a file that shrinks ends there, never beyond what the system gives.
constexpr uint32_t READ_AHEAD_BYTES = 16384;
// The bytes a line search looks at before it looks further.
constexpr ptrdiff_t LINE_SEARCH_BYTES = 256;

struct ReadAhead {
    int32_t stream = -1;
    uint64_t serial = 0;
    uint64_t start = 0;  // the file offset of bytes[0]
    uint32_t filled = 0;
    uint32_t next = 0;               // the next byte to hand out
    uint64_t expected_position = 0;  // where the stream stands if nobody moved it
    uint8_t bytes[READ_AHEAD_BYTES];
};

ReadAhead read_ahead;

bool read_ahead_holds(int32_t stream, const FileStream& record) {
    return read_ahead.stream == stream && read_ahead.serial == record.serial &&
           record.position == read_ahead.expected_position;
}

// Reads the bytes from the reader's position on; false after raising the mapped error.
bool refill(int32_t stream, FileStream& record) {
    const uint64_t from =
        read_ahead_holds(stream, record) ? read_ahead.start + read_ahead.next : record.position;
    read_ahead.stream = -1;
    // A serial port's bytes are gone once read and a read waits for them, so a port is read
    // one byte at a time.
    const uint64_t wanted = record.com.port != 0 ? 1 : READ_AHEAD_BYTES;
    // Reading ahead meets the end long before the reader does: the end flag stays as the
    // reader left it.
    const uint8_t at_end = record.at_end;
    uint64_t transferred = 0;
    const int32_t code =
        stream_read(stream, static_cast<int64_t>(from), read_ahead.bytes, wanted, &transferred);
    record.at_end = at_end;
    if (code != STREAM_OK && code != STREAM_AT_END) {
        raise_stream_error(code);
        return false;
    }
    read_ahead.stream = stream;
    read_ahead.serial = record.serial;
    read_ahead.start = from;
    read_ahead.filled = static_cast<uint32_t>(std::min<uint64_t>(transferred, READ_AHEAD_BYTES));
    read_ahead.next = 0;
    read_ahead.expected_position = record.position;
    return true;
}

// The statement's checks: open (52), input mode (54), readable (75).
int32_t input_stream(int32_t file_number, FileStream** record) {
    const int32_t stream = open_stream(file_number, record);
    if (stream < 0) return -1;
    if ((*record)->mode != FILE_MODE_INPUT) {
        raise_error(ERROR_BAD_FILE_MODE);
        return -1;
    }
    if (!(*record)->can_read) {
        raise_error(ERROR_PATH_FILE_ACCESS);
        return -1;
    }
    return stream;
}

void assign_bytes(StrDesc* variable, const std::string& bytes) {
    StrDesc* text = string_new(static_cast<uint32_t>(bytes.size()), TEMPORARY);
    if (!bytes.empty()) std::memcpy(text->text, bytes.data(), bytes.size());
    string_assign(variable, text);
}

bool is_line_end(int32_t byte) {
    return byte == CARRIAGE_RETURN || byte == LINE_FEED;
}

bool is_blank(int32_t byte) {
    return byte == SPACE || byte == TAB;
}

bool is_digit(int32_t byte) {
    return byte >= '0' && byte <= '9';
}

bool is_radix_digit(int32_t byte, int32_t radix_letter) {
    if (radix_letter == 'O') return byte >= '0' && byte <= '7';
    return is_digit(byte) || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

// The first byte that is not a blank (or only not a space), still unread; FILE_BYTE_END
// and FILE_BYTE_FAILED as read_file_byte.
int32_t peek_past_blanks(int32_t stream, FileStream& record) {
    for (;;) {
        const int32_t byte = read_file_byte(stream, record);
        if (byte < 0) return byte;
        if (!is_blank(byte)) {
            unread_file_byte();
            return byte;
        }
    }
}

// Consumes bytes up to and over the next comma or line end; false when the read failed.
bool skip_past_separator(int32_t stream, FileStream& record) {
    for (;;) {
        const int32_t byte = read_file_byte(stream, record);
        if (byte == FILE_BYTE_FAILED) return false;
        if (byte == FILE_BYTE_END || byte == COMMA) return true;
        if (is_line_end(byte)) {
            skip_line_end(stream, record, byte);
            return !error_pending();
        }
    }
}

// Reads the longest number text at the reader into text; false when a read failed.
// *at_end tells whether the end of the file ended the text.
bool read_number_text(int32_t stream, FileStream& record, std::string& text, bool* at_end) {
    int32_t byte = read_file_byte(stream, record);
    if (byte == FILE_BYTE_FAILED) return false;
    *at_end = byte == FILE_BYTE_END;
    if (byte < 0) return true;
    if (byte == '&') {
        text.push_back('&');
        const int32_t letter = read_file_byte(stream, record);
        if (letter == FILE_BYTE_FAILED) return false;
        const int32_t upper = letter >= 'a' && letter <= 'z' ? letter - 32 : letter;
        if (upper != 'H' && upper != 'O') {
            *at_end = letter == FILE_BYTE_END;
            if (letter >= 0) unread_file_byte();
            return true;
        }
        text.push_back(static_cast<char>(upper));
        for (;;) {
            byte = read_file_byte(stream, record);
            if (byte == FILE_BYTE_FAILED) return false;
            *at_end = byte == FILE_BYTE_END;
            if (byte < 0) return true;
            if (!is_radix_digit(byte, upper)) break;
            text.push_back(static_cast<char>(byte));
        }
        unread_file_byte();
        return true;
    }
    // Decimal: sign, integer digits, point and fraction digits, exponent letter, sign and
    // exponent digits, each part optional and only in this order.
    enum Part { SIGN, MANTISSA, FRACTION, EXPONENT_SIGN, EXPONENT } part = SIGN;
    int32_t significant = 0;
    int32_t exponent_digits = 0;
    for (;; byte = read_file_byte(stream, record)) {
        if (byte == FILE_BYTE_FAILED) return false;
        *at_end = byte == FILE_BYTE_END;
        if (byte < 0) return true;
        bool taken = false;
        if ((byte == '-' || byte == '+') && (part == SIGN || part == EXPONENT_SIGN)) {
            part = part == SIGN ? MANTISSA : EXPONENT;
            taken = true;
        } else if (is_digit(byte) && part <= FRACTION) {
            if (significant > 0 || byte != '0') ++significant;
            taken = significant <= NUMBER_DIGITS_MAX;
            if (part == SIGN) part = MANTISSA;
        } else if (byte == '.' && part <= MANTISSA) {
            part = FRACTION;
            taken = true;
        } else if ((byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd') && part <= FRACTION) {
            part = EXPONENT_SIGN;
            taken = true;
        } else if (is_digit(byte) && part >= EXPONENT_SIGN) {
            if (exponent_digits > 0 || byte != '0') ++exponent_digits;
            taken = exponent_digits <= EXPONENT_DIGITS_MAX;
            part = EXPONENT;
        }
        if (!taken) {
            unread_file_byte();
            return true;
        }
        text.push_back(static_cast<char>(byte));
    }
}

// Whether value, rounded as the variable stores it, fits a variable of type_word.
bool fits_type(long double& value, uint32_t type_word) {
    const uint32_t size = type_word & INPUT_SIZE_MASK;
    if (type_word & INPUT_FLOAT) {
        if (!std::isfinite(value)) return true;
        if (size == 32) return std::fabs(value) <= FLT_MAX;
        if (size == 64) return std::fabs(value) <= DBL_MAX;
        return true;
    }
    value = std::nearbyint(value);
    if (type_word & INPUT_UNSIGNED) return value >= 0 && value <= std::ldexp(1.0L, size) - 1;
    return value >= -std::ldexp(1.0L, size - 1) && value <= std::ldexp(1.0L, size - 1) - 1;
}

bool number_type_valid(uint32_t type_word) {
    const uint32_t size = type_word & INPUT_SIZE_MASK;
    if (type_word & INPUT_STRING) return false;
    if (type_word & INPUT_FLOAT) return size == 32 || size == 64 || size == 256;
    return size == 8 || size == 16 || size == 32 || size == 64;
}

// Appends to line the bytes up to the next carriage return, line feed or end mark and
// gives what stopped it, as read_file_byte gives it. Text files are read line by line, and
// a call per byte would cost more than the reading, so whole runs of the read-ahead are
// taken at once.
int32_t read_line_bytes(int32_t stream, FileStream& record, std::string& line) {
    for (;;) {
        if (!read_ahead_holds(stream, record) || read_ahead.next >= read_ahead.filled) {
            if (!refill(stream, record)) return FILE_BYTE_FAILED;
            if (read_ahead.filled == 0) return FILE_BYTE_END;
        }
        const uint8_t* from = read_ahead.bytes + read_ahead.next;
        const uint8_t* end = read_ahead.bytes + read_ahead.filled;
        // The library's byte search runs many bytes a step: the nearest of the three
        // bytes that stop a line is found by narrowing the range with each search. The
        // range goes a piece at a time, so that a file without one of the three bytes
        // is not searched to the end of the read-ahead at every line.
        const uint8_t* stop = end;
        const uint8_t* piece_end = from;
        while (stop == end && piece_end < end) {
            const uint8_t* piece = piece_end;
            piece_end = end - piece > LINE_SEARCH_BYTES ? piece + LINE_SEARCH_BYTES : end;
            const uint8_t* found_first = piece_end;
            for (const uint8_t mark : {CARRIAGE_RETURN, LINE_FEED, TEXT_END_MARK}) {
                const void* found =
                    std::memchr(piece, mark, static_cast<size_t>(found_first - piece));
                if (found != nullptr) found_first = static_cast<const uint8_t*>(found);
            }
            if (found_first < piece_end) stop = found_first;
        }
        line.append(reinterpret_cast<const char*>(from), static_cast<size_t>(stop - from));
        read_ahead.next += static_cast<uint32_t>(stop - from);
        if (stop < end) return read_file_byte(stream, record);
    }
}

}  // namespace

int32_t file_reader_peek(int32_t stream, const FileStream& record) {
    if (!read_ahead_holds(stream, record) || read_ahead.next >= read_ahead.filled) return -1;
    return read_ahead.bytes[read_ahead.next];
}

int32_t read_file_byte(int32_t stream, FileStream& record) {
    if (!read_ahead_holds(stream, record) || read_ahead.next >= read_ahead.filled) {
        if (!refill(stream, record)) return FILE_BYTE_FAILED;
        if (read_ahead.filled == 0) return FILE_BYTE_END;
    }
    const uint8_t byte = read_ahead.bytes[read_ahead.next];
    if (byte == TEXT_END_MARK) {
        record.at_end = 1;
        return FILE_BYTE_END;
    }
    ++read_ahead.next;
    return byte;
}

void unread_file_byte() {
    if (read_ahead.next > 0) --read_ahead.next;
}

void settle_file_reader(int32_t stream, FileStream& record) {
    if (!read_ahead_holds(stream, record)) return;
    const uint64_t here = read_ahead.start + read_ahead.next;
    if (record.position != here) {
        const uint8_t at_end = record.at_end;
        stream_seek(stream, static_cast<int64_t>(here));
        record.at_end = at_end;
    }
    read_ahead.expected_position = record.position;
}

void forget_file_reader() {
    read_ahead.stream = -1;
}

void skip_line_end(int32_t stream, FileStream& record, int32_t line_end) {
    const int32_t byte = read_file_byte(stream, record);
    if (byte < 0) return;
    const int32_t other = line_end == CARRIAGE_RETURN ? LINE_FEED : CARRIAGE_RETURN;
    if (byte != other) unread_file_byte();
}

void line_input_from_file(int32_t file_number, StrDesc* variable) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    const int32_t stream = input_stream(file_number, &record);
    if (stream < 0) return;
    // One buffer for every line keeps its capacity from line to line.
    static std::string line;
    line.clear();
    const int32_t stop = read_line_bytes(stream, *record, line);
    if (stop == FILE_BYTE_END && line.empty()) {
        settle_file_reader(stream, *record);
        assign_bytes(variable, line);
        raise_error(ERROR_INPUT_PAST_END);
        return;
    }
    if (is_line_end(stop)) skip_line_end(stream, *record, stop);
    settle_file_reader(stream, *record);
    if (error_pending()) return;
    assign_bytes(variable, line);
}

void input_string_from_file(int32_t file_number, StrDesc* variable) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    const int32_t stream = input_stream(file_number, &record);
    if (stream < 0) return;
    std::string field;
    const int32_t first = peek_past_blanks(stream, *record);
    if (first == FILE_BYTE_END) {
        settle_file_reader(stream, *record);
        assign_bytes(variable, field);
        raise_error(ERROR_INPUT_PAST_END);
        return;
    }
    if (first == QUOTE) {
        read_file_byte(stream, *record);
        for (int32_t byte = read_file_byte(stream, *record); byte >= 0 && byte != QUOTE;
             byte = read_file_byte(stream, *record)) {
            field.push_back(static_cast<char>(byte));
        }
        skip_past_separator(stream, *record);
    } else if (first >= 0) {
        int32_t byte = read_file_byte(stream, *record);
        while (byte >= 0 && byte != COMMA && !is_line_end(byte)) {
            field.push_back(static_cast<char>(byte));
            byte = read_file_byte(stream, *record);
        }
        if (is_line_end(byte)) skip_line_end(stream, *record, byte);
        while (!field.empty() && is_blank(static_cast<uint8_t>(field.back())))
            field.pop_back();
    }
    settle_file_reader(stream, *record);
    if (error_pending()) return;
    assign_bytes(variable, field);
}

long double input_number_from_file(int32_t file_number, uint32_t type_word) {
    if (error_pending()) return 0;
    FileStream* record = nullptr;
    const int32_t stream = input_stream(file_number, &record);
    if (stream < 0) return 0;
    if (!number_type_valid(type_word)) {
        raise_error(ERROR_TYPE_MISMATCH);
        return 0;
    }
    std::string text;
    bool at_end = false;
    const int32_t first = peek_past_blanks(stream, *record);
    bool read = first != FILE_BYTE_FAILED;
    if (read && first != FILE_BYTE_END) read = read_number_text(stream, *record, text, &at_end);
    const bool any_digit = text.find_first_of("0123456789") != std::string::npos;
    if (read && (first == FILE_BYTE_END || (at_end && !any_digit))) {
        settle_file_reader(stream, *record);
        raise_error(ERROR_INPUT_PAST_END);
        return 0;
    }
    // Whatever follows the number up to the next separator belongs to this field: a
    // reading loop must get past text that is no number instead of meeting it forever.
    if (read) skip_past_separator(stream, *record);
    settle_file_reader(stream, *record);
    if (error_pending()) return 0;
    StrDesc* number = string_from_literal(text.data(), static_cast<int32_t>(text.size()));
    long double value = text_to_number(number);
    string_free(number);
    if (error_pending()) return 0;
    if (!fits_type(value, type_word)) {
        raise_error(ERROR_OVERFLOW);
        return 0;
    }
    return value;
}

StrDesc* input_chars_from_file(int32_t count, int32_t file_number) {
    if (error_pending()) return string_new(0, TEMPORARY);
    FileStream* record = nullptr;
    const int32_t stream = open_stream(file_number, &record);
    if (stream < 0) return string_new(0, TEMPORARY);
    if (record->mode != FILE_MODE_BINARY && record->mode != FILE_MODE_INPUT) {
        raise_error(ERROR_INPUT_PAST_END);
        return string_new(0, TEMPORARY);
    }
    if (!record->can_read) {
        raise_error(ERROR_PATH_FILE_ACCESS);
        return string_new(0, TEMPORARY);
    }
    if (count < 0) {
        raise_error(ERROR_BAD_FILE_NAME_OR_NUMBER);
        return string_new(0, TEMPORARY);
    }
    if (record->mode == FILE_MODE_INPUT) {
        std::string bytes;
        while (static_cast<int32_t>(bytes.size()) < count) {
            const int32_t byte = read_file_byte(stream, *record);
            if (byte < 0) {
                settle_file_reader(stream, *record);
                if (byte == FILE_BYTE_END) raise_error(ERROR_INPUT_PAST_END);
                return string_new(0, TEMPORARY);
            }
            bytes.push_back(static_cast<char>(byte));
        }
        settle_file_reader(stream, *record);
        StrDesc* text = string_new(static_cast<uint32_t>(bytes.size()), TEMPORARY);
        if (!bytes.empty()) std::memcpy(text->text, bytes.data(), bytes.size());
        return text;
    }
    // A count far beyond the end of a file would only reserve memory that stays unused. A
    // serial port has no end to measure: its bytes come as they arrive.
    int64_t left = count;
    if (record->com.port == 0) {
        const int64_t size = stream_size(stream);
        left = size > static_cast<int64_t>(record->position)
                   ? size - static_cast<int64_t>(record->position)
                   : 0;
    }
    const uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(count, left));
    if (count > left) record->at_end = 1;
    StrDesc* text = string_new(wanted, TEMPORARY);
    uint64_t transferred = 0;
    const int32_t code = stream_read(stream, -1, text->text, wanted, &transferred);
    if (code != STREAM_OK && code != STREAM_AT_END) {
        raise_stream_error(code);
        transferred = 0;
    }
    if (code == STREAM_AT_END) record->at_end = 1;
    if (transferred >= wanted) return text;
    // The file shrank since its size was taken: the text is what could be read.
    StrDesc* shorter = string_new(static_cast<uint32_t>(transferred), TEMPORARY);
    if (transferred > 0) std::memcpy(shorter->text, text->text, transferred);
    string_free(text);
    return shorter;
}

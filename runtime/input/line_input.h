// The line editor of the input statement: one line typed at the write page's cursor,
// split at commas into fields, each field checked against its variable as it is typed and
// stored at once, and every keystroke that would make the line unacceptable taken back.
//
// The caller fills the input variable table (entries 1 to count) before the call. The
// statement runs on the program thread and takes no checkpoint while it waits; Pause and
// Break still act through the key intake, and once the exit sequence begins the statement
// returns at once, leaving everything as it is.
#pragma once

#include <cstdint>
#include <string_view>

// Type words of the input variable table. Bits 0 to 8 hold the size in bits: 8, 16, 32 or
// 64 for integers; 32, 64 or 256 (an 80-bit value in 32 bytes) for floating point.
inline constexpr uint32_t INPUT_SIZE_MASK = 0x1FF;
inline constexpr uint32_t INPUT_WHOLE_LINE = 0x200;     // with a string: commas and quotes are text
inline constexpr uint32_t INPUT_BIT_FIELD = 0x1000000;  // never cleared or stored
inline constexpr uint32_t INPUT_UNSIGNED = 0x10000000;
inline constexpr uint32_t INPUT_FLOAT = 0x20000000;
inline constexpr uint32_t INPUT_STRING = 0x40000000;
// What the type word of a single whole-line string becomes for the call.
inline constexpr uint32_t INPUT_WHOLE_LINE_TYPE = 0xFFFFFE00;
// The bytes an extended (80-bit) variable occupies, and the bytes of its value.
inline constexpr int32_t EXTENDED_VARIABLE_BYTES = 32;
inline constexpr int32_t EXTENDED_VALUE_BYTES = 10;
// The longest line the editor takes; a further character is ignored.
inline constexpr int32_t INPUT_LINE_MAX_LENGTH = 255;
// The most variables one call can read.
inline constexpr int32_t INPUT_VARIABLE_COUNT_MAX = 4096;

// One entry of the input variable table: a string variable's StrDesc, or the first byte
// of any other variable, and its type word.
struct InputVariable {
    void* storage;
    uint32_t type_word;
};

// Sets entry index (1 to INPUT_VARIABLE_COUNT_MAX) of the input variable table.
void input_variable_set(int32_t index, void* storage, uint32_t type_word);

// Reads, edits and stores one line into entries 1 to count of the input variable table,
// then empties those entries; ends the output line afterwards when end_line is 1. A count
// outside 1 to INPUT_VARIABLE_COUNT_MAX, or an entry without storage or with a type word
// of no known type, raises 5; failing page copies are critical errors 516 and 517.
void input_line(int32_t count, int32_t end_line);

// What parse_radix_literal found.
inline constexpr int32_t RADIX_NONE = 0;
inline constexpr int32_t RADIX_HEXADECIMAL = 1;
inline constexpr int32_t RADIX_OCTAL = 2;

// Whether text is an &H (hexadecimal) or &O (octal) literal, or a prefix of one as it is
// being typed, with its 64-bit value in value (0 for RADIX_NONE and bare prefixes).
int32_t parse_radix_literal(std::string_view text, uint64_t& value);

// Test seam: called on the program thread each time the editor is about to wait for a key
// (after the screen shows the line so far); null removes it.
void input_line_seam_before_key(void (*before_key)());

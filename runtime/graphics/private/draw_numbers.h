// The number scanner of the turtle-drawing statement: a decimal number with an optional
// sign and fraction, or a reference to a variable in the data segment.
#pragma once

#include <cstdint>

enum class DrawNumberKind : uint8_t { VALUE, MISSING, INVALID };

struct DrawNumber {
    DrawNumberKind kind;
    double value;
};

// Variable-reference type bytes.
inline constexpr uint8_t DRAW_REF_INT8 = 1;
inline constexpr uint8_t DRAW_REF_UINT8 = 129;
inline constexpr uint8_t DRAW_REF_INT16 = 2;
inline constexpr uint8_t DRAW_REF_UINT16 = 130;
inline constexpr uint8_t DRAW_REF_INT32 = 20;
inline constexpr uint8_t DRAW_REF_UINT32 = 148;
inline constexpr uint8_t DRAW_REF_INT64 = 5;
inline constexpr uint8_t DRAW_REF_UINT64 = 133;
inline constexpr uint8_t DRAW_REF_SINGLE = 4;
inline constexpr uint8_t DRAW_REF_DOUBLE = 8;
inline constexpr uint8_t DRAW_REF_EXTENDED = 6;
inline constexpr uint8_t DRAW_REF_STRING = 3;

// The bytes of a reference after its marker: a type byte and a 16-bit offset.
inline constexpr int32_t DRAW_REF_BYTES = 3;

// Scans the number that starts at text[*at] (text holds length bytes) and leaves *at on
// the first byte not taken. Spaces and tabs are skipped; "=" and a reference reads the
// variable, whose bytes must lie inside the data segment.
DrawNumber scan_draw_number(const uint8_t* text, int32_t length, int32_t* at);

// Skips spaces and tabs from *at on.
void skip_draw_blanks(const uint8_t* text, int32_t length, int32_t* at);

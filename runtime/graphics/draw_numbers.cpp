// The number scanner of the turtle-drawing statement.
//
// A reference names a variable by its offset in the data segment; a value whose bytes
// would run past the segment's end is invalid rather than read from whatever follows it.
#include <cmath>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/graphics/private/draw_numbers.h"

namespace {

// A missing number is one with no digits, sign or point at all, so the caller may use its default,
// as a step count of 1. An invalid number is one that started and then failed.
constexpr DrawNumber MISSING_NUMBER{DrawNumberKind::MISSING, 0};
constexpr DrawNumber INVALID_NUMBER{DrawNumberKind::INVALID, 0};

// The bytes an extended-precision value uses: a 64-bit significand with its integer bit,
// then the sign and a 15-bit exponent.
constexpr uint32_t EXTENDED_BYTES = 10;
constexpr int32_t EXTENDED_BIAS = 16383;
constexpr int32_t EXTENDED_EXPONENT_ALL = 0x7FFF;
// The integer bit sits at bit 63, so the value is significand × 2^(e − 63). For example, 1.0 has
// significand 0x8000000000000000 and exponent 16383, which gives 2^63 × 2^−63 = 1.
constexpr int32_t SIGNIFICAND_BITS = 63;

template <typename T>
double load(const uint8_t* p) {
    T v;
    // memcpy reads from any alignment without breaking aliasing rules.
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
}

// Decoded by hand from its bytes, so that the value reads the same whatever the compiler's
// own long double is.
double load_extended(const uint8_t* p) {
    uint64_t significand;
    std::memcpy(&significand, p, sizeof significand);
    const int32_t top = p[8] | p[9] << 8;
    const bool negative = (top & 0x8000) != 0;
    const int32_t exponent = top & EXTENDED_EXPONENT_ALL;
    double magnitude;
    if (exponent == EXTENDED_EXPONENT_ALL) {
        // Shifting out the explicit integer bit leaves the fraction: zero means infinity, anything
        // else NaN.
        magnitude = (significand << 1) == 0 ? INFINITY : NAN;
    } else {
        // Exponent 0 scales like the smallest normal exponent because the integer bit is explicit,
        // not implied.
        const int32_t e = exponent == 0 ? 1 - EXTENDED_BIAS : exponent - EXTENDED_BIAS;
        // Converting the 64-bit significand to double rounds it to 53 bits.
        magnitude = std::ldexp(static_cast<double>(significand), e - SIGNIFICAND_BITS);
    }
    return negative ? -magnitude : magnitude;
}

uint32_t reference_bytes(uint8_t type) {
    switch (type) {
        case DRAW_REF_INT8:
        case DRAW_REF_UINT8:
            return 1;
        case DRAW_REF_INT16:
        case DRAW_REF_UINT16:
            return 2;
        case DRAW_REF_INT32:
        case DRAW_REF_UINT32:
        case DRAW_REF_SINGLE:
            return 4;
        case DRAW_REF_INT64:
        case DRAW_REF_UINT64:
        case DRAW_REF_DOUBLE:
            return 8;
        case DRAW_REF_EXTENDED:
            return EXTENDED_BYTES;
        default:
            // A zero size marks an unknown type, which read_reference turns into an invalid
            // number.
            return 0;
    }
}

DrawNumber read_reference(uint8_t type, uint32_t offset) {
    const uint32_t bytes = reference_bytes(type);
    // The offset comes from two bytes, so it is at most 65535 and offset + bytes cannot wrap.
    if (bytes == 0 || offset + bytes > DATA_SEGMENT_BYTES) return INVALID_NUMBER;
    const uint8_t* p = low_memory + DATA_SEGMENT_LINEAR + offset;
    double v = 0;
    switch (type) {
        case DRAW_REF_INT8:
            v = load<int8_t>(p);
            break;
        case DRAW_REF_UINT8:
            v = load<uint8_t>(p);
            break;
        case DRAW_REF_INT16:
            v = load<int16_t>(p);
            break;
        case DRAW_REF_UINT16:
            v = load<uint16_t>(p);
            break;
        case DRAW_REF_INT32:
            v = load<int32_t>(p);
            break;
        case DRAW_REF_UINT32:
            v = load<uint32_t>(p);
            break;
        case DRAW_REF_INT64:
            v = load<int64_t>(p);
            break;
        case DRAW_REF_UINT64:
            v = load<uint64_t>(p);
            break;
        case DRAW_REF_SINGLE:
            v = load<float>(p);
            break;
        case DRAW_REF_DOUBLE:
            v = load<double>(p);
            break;
        default:
            // Only the extended type reaches here, since unknown types were refused by the size
            // check.
            v = load_extended(p);
            break;
    }
    return {DrawNumberKind::VALUE, v};
}

}  // namespace

void skip_draw_blanks(const uint8_t* text, int32_t length, int32_t* at) {
    while (*at < length && (text[*at] == ' ' || text[*at] == '\t'))
        ++*at;
}

DrawNumber scan_draw_number(const uint8_t* text, int32_t length, int32_t* at) {
    skip_draw_blanks(text, length, at);
    // '=' starts a reference: a type byte, then a little-endian 16-bit offset into the data
    // segment.
    if (*at < length && text[*at] == '=') {
        if (length - *at - 1 < DRAW_REF_BYTES) {
            *at = length;
            return INVALID_NUMBER;
        }
        const uint8_t* ref = text + *at + 1;
        *at += 1 + DRAW_REF_BYTES;
        return read_reference(ref[0], static_cast<uint32_t>(ref[1] | ref[2] << 8));
    }
    bool negative = false, signed_number = false, in_fraction = false;
    bool digits = false, fraction_digits = false;
    double value = 0, place = 1;
    while (*at < length) {
        const uint8_t c = text[*at];
        // Blanks inside a number are skipped, so "1 2" reads as 12.
        if (c == ' ' || c == '\t') {
            ++*at;
        } else if (c >= '0' && c <= '9') {
            if (in_fraction) {
                place /= 10;
                // Each fraction digit is added at the next smaller place. For "2.5", place becomes
                // 0.1 and value becomes 2 + 0.5.
                value += (c - '0') * place;
                fraction_digits = true;
            } else {
                value = value * 10 + (c - '0');
            }
            digits = true;
            ++*at;
        } else if (c == '.') {
            // A second point ends the number and is left for the caller.
            if (in_fraction) break;
            in_fraction = true;
            ++*at;
        } else if ((c == '-' || c == '+') && !digits && !in_fraction) {
            // Signs are taken only before any digit or point, and each '-' flips the sign, so
            // "--3" is 3.
            if (c == '-') negative = !negative;
            signed_number = true;
            ++*at;
        } else {
            break;
        }
    }
    // A sign or point with no digits, such as "-" or ".", is invalid. No number at all is missing.
    if (!digits) return signed_number || in_fraction ? INVALID_NUMBER : MISSING_NUMBER;
    // "3." has a point but no fraction digits, so it is invalid.
    if (in_fraction && !fraction_digits) return INVALID_NUMBER;
    return {DrawNumberKind::VALUE, negative ? -value : value};
}

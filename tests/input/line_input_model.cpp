/*
 * Checks one line of input, as the screen shows it, against the variable it was typed into,
 * without using the editor's own parsing. check_typed_line caps the length, cuts the field out of
 * the line (the quoted text or the unquoted line), then routes by the type word to the string,
 * float or integer checker. Each checker first matches the field against a regular expression of
 * the forms its type accepts, or reads it as a radix literal when it starts with &. It then
 * computes the expected value itself, with 128-bit or long double arithmetic, and compares it with
 * the variable's bytes or string. Each checker returns an empty text when they agree, else a
 * description quoting the shown text.
 */
#include "tests/input/line_input_model.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
// libstdc++'s regular expressions trip a false maybe-uninitialized warning in sanitizer
// builds; the warning is about the library's own code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>

#include "runtime/input/line_input.h"
#include "runtime/strings/strings.h"

namespace {

using Wide = unsigned __int128;

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A radix literal as typed: &, &H or &O and digits of its base. Its value when it is one
// and fits 64 bits; digits gives the number of digits.
bool radix_value(std::string_view shown, uint64_t& value, int& base, size_t& digits) {
    // The hex form also matches a bare & and an &H with no digits. Both give value 0 and digits 0,
    // because the digit count and the loop start after the second character.
    static const std::regex hex("&([Hh][0-9A-Fa-f]*)?");
    static const std::regex octal("&[Oo][0-7]*");
    const std::string text(shown);
    if (std::regex_match(text, hex)) {
        base = 16;
    } else if (std::regex_match(text, octal)) {
        base = 8;
    } else {
        return false;
    }
    digits = text.size() > 2 ? text.size() - 2 : 0;
    Wide wide = 0;
    for (size_t at = 2; at < text.size(); ++at) {
        // Each digit is read alone in base 16. This also serves octal, since the regex has already
        // limited those digits to 0 to 7.
        const int digit = std::stoi(text.substr(at, 1), nullptr, 16);
        wide = wide * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // The 128-bit accumulator cannot overflow before this check, since wide is at most 2^64-1
        // before each multiply. A literal past 64 bits returns false, so callers report it as not
        // a radix literal.
        if (wide > ~uint64_t{0}) return false;
    }
    value = static_cast<uint64_t>(wide);
    return true;
}

// How many digits of base the largest value of bits bits has.
size_t digits_of_max(uint32_t bits, int base) {
    char text[32];
    // For 8 bits the maximum 255 prints as ff (2 hex digits) or 377 (3 octal digits); snprintf
    // returns that length.
    const uint64_t max = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    return static_cast<size_t>(std::snprintf(text, sizeof text, base == 16 ? "%llx" : "%llo",
                                             static_cast<unsigned long long>(max)));
}

std::string check_integer(uint32_t size, bool is_unsigned, std::string_view shown,
                          const void* storage) {
    uint64_t expected = 0;
    uint64_t literal = 0;
    int base = 0;
    size_t digits = 0;
    // All ones in size bits, e.g. 255 for 8, worked in 128 bits so it can be compared with the
    // literal.
    const Wide unsigned_max = size >= 64 ? Wide{~uint64_t{0}} : (Wide{1} << size) - 1;
    if (!shown.empty() && shown[0] == '&') {
        if (!radix_value(shown, literal, base, digits))
            return "not a radix literal: " + quoted(shown);
        // Radix literals are checked against the unsigned range even for signed types. So &HFF
        // fits an 8-bit signed variable and stands for its bit pattern: expected 255 against the
        // masked byte.
        if (literal > unsigned_max) return "literal beyond the type: " + quoted(shown);
        // Digits are counted as typed, leading zeros included. &H0FF has 3 hex digits against 2
        // for 255, so 8 bits refuse it although its value fits. At 64 bits, only the overflow test
        // in radix_value limits a literal.
        if (size < 64 && digits > digits_of_max(size, base))
            return "more digits than the type's largest value: " + quoted(shown);
        expected = literal;
    } else {
        // Both forms accept the empty field, and the signed form accepts a lone minus; each gives
        // magnitude 0. Leading zeros are refused.
        static const std::regex signed_form("-?(0|[1-9][0-9]*)?");
        static const std::regex unsigned_form("(0|[1-9][0-9]*)?");
        const std::string text(shown);
        if (!std::regex_match(text, is_unsigned ? unsigned_form : signed_form))
            return "not an integer as typed: " + quoted(shown);
        const bool negative = !text.empty() && text[0] == '-';
        const std::string number = text.substr(negative ? 1 : 0);
        // Bounds the accumulation: 20 decimal digits stay below 2^67, well inside 128 bits.
        if (number.size() > 20) return "too many digits: " + quoted(shown);
        Wide magnitude = 0;
        for (const char c : number)
            magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        // Signed limits depend on the sign. For 8 bits the limit is 128 for a negative and 127
        // otherwise, so -128 passes and 128 does not.
        const Wide limit = is_unsigned ? unsigned_max
                           : negative  ? Wide{1} << (size - 1)
                                       : (Wide{1} << (size - 1)) - 1;
        if (magnitude > limit) return "out of range: " + quoted(shown);
        // A negative is negated in 128 bits, then truncated to 64. -1 becomes all ones, which the
        // mask below trims to 255 for 8 bits.
        expected = static_cast<uint64_t>(negative ? ~magnitude + 1 : magnitude);
    }
    uint64_t held = 0;
    // held starts at zero and takes only size/8 bytes of storage, so bytes past the variable never
    // enter the comparison.
    std::memcpy(&held, storage, size / 8);
    const uint64_t mask = size >= 64 ? ~uint64_t{0} : (uint64_t{1} << size) - 1;
    if (held != (expected & mask))
        return "holds " + std::to_string(held) + " for " + quoted(shown) + ", not " +
               std::to_string(expected & mask);
    return {};
}

template <typename T>
std::string compare_bytes(const T& expected, const void* storage, size_t bytes,
                          std::string_view shown) {
    // Compares the raw bytes of the expected value, already converted to the variable's type. The
    // long double renderings serve only the message.
    if (std::memcmp(&expected, storage, bytes) == 0) return {};
    T held{};
    std::memcpy(&held, storage, bytes);
    return "holds " + std::to_string(static_cast<long double>(held)) + " for " + quoted(shown) +
           ", not " + std::to_string(static_cast<long double>(expected));
}

std::string store_float_as(uint32_t size, long double value, const void* storage,
                           std::string_view shown) {
    if (size == 32) return compare_bytes(static_cast<float>(value), storage, 4, shown);
    if (size == 64) return compare_bytes(static_cast<double>(value), storage, 8, shown);
    // Every size other than 32 and 64 takes the long double path, comparing only
    // EXTENDED_VALUE_BYTES of it.
    return compare_bytes(value, storage, EXTENDED_VALUE_BYTES, shown);
}

std::string check_float(uint32_t size, std::string_view shown, const void* storage) {
    uint64_t literal = 0;
    int base = 0;
    size_t digits = 0;
    // An empty field stands for 0.
    if (shown.empty()) return store_float_as(size, 0, storage, shown);
    if (shown[0] == '&') {
        if (!radix_value(shown, literal, base, digits))
            return "not a radix literal: " + quoted(shown);
        // A radix literal is taken as an unsigned value, then converted to the float type. Unlike
        // integers, no digit-count limit applies.
        return store_float_as(size, static_cast<long double>(literal), storage, shown);
    }
    // The single form serves 32-bit variables; only the double form takes D as the exponent
    // letter. Both allow a bare sign, a bare point and an exponent with no digits.
    static const std::regex single_form(
        "-?(0|[1-9][0-9]*)?(\\.[0-9]*)?([Ee][+-]?(0|[1-9][0-9]*)?)?");
    static const std::regex double_form(
        "-?(0|[1-9][0-9]*)?(\\.[0-9]*)?([EeDd][+-]?(0|[1-9][0-9]*)?)?");
    std::string text(shown);
    if (!std::regex_match(text, size == 32 ? single_form : double_form))
        return "not a number as typed: " + quoted(shown);
    // The mantissa is everything before the exponent letter. An exponent needs a mantissa with a
    // digit from 1 to 9 and may not follow the point directly: 1.5E3 passes, while 0E3, E3 and
    // 1.E3 are refused.
    const size_t exponent = text.find_first_of("EeDd");
    const std::string mantissa = text.substr(0, exponent);
    const bool nonzero = mantissa.find_first_of("123456789") != std::string::npos;
    if (exponent != std::string::npos) {
        if (!nonzero) return "an exponent without a digit other than 0: " + quoted(shown);
        if (mantissa.back() == '.') return "an exponent straight after the point: " + quoted(shown);
    }
    // strtod reads E but not D, so D exponents are rewritten first.
    for (char& c : text) {
        if (c == 'D' || c == 'd') c = 'E';
    }
    long double value = 0;
    if (size == 32) {
        value = std::strtof(text.c_str(), nullptr);
    } else {
        // Sizes other than 32, 256 included, are parsed as double.
        value = std::strtod(text.c_str(), nullptr);
    }
    // For 32 and 64 bits, an overflow to infinity is refused, and so is a nonzero mantissa that
    // rounds to 0. For example, strtof gives 0 for 1E-50, so a single variable refuses it. Size
    // 256 skips both checks.
    if (size != 256) {
        if (std::isinf(value)) return "beyond the type's range: " + quoted(shown);
        if (nonzero && value == 0) return "below the type's smallest value: " + quoted(shown);
    }
    return store_float_as(size, value, storage, shown);
}

// The field of a one-variable line: the text between quotes when it starts with one
// (commas included), else the line, which then holds no comma.
bool field_of_line(uint32_t type, std::string_view shown, std::string& field,
                   std::string& problem) {
    field = shown;
    // A string read as a whole line takes the shown text verbatim, quotes and commas included.
    if ((type & INPUT_WHOLE_LINE) != 0 && (type & INPUT_STRING) != 0) return true;
    if (!shown.empty() && shown[0] == '"') {
        const size_t closing = shown.find('"', 1);
        // A closing quote must end the line. With no closing quote, the field runs from after the
        // opening quote to the end of the line.
        if (closing != std::string_view::npos && closing + 1 != shown.size()) {
            problem = "text after the closing quote: " + quoted(shown);
            return false;
        }
        field = shown.substr(
            1, closing == std::string_view::npos ? std::string_view::npos : closing - 1);
    } else if (shown.find(',') != std::string_view::npos) {
        problem = "a comma for a second variable: " + quoted(shown);
        return false;
    }
    return true;
}

std::string check_string(std::string expected, const StrDesc* variable) {
    // A fixed-length variable holds its text padded with spaces: with length 6, "ab" must be
    // stored as "ab    ". Longer text fails.
    if (variable->fixed != 0) {
        if (expected.size() > static_cast<size_t>(variable->length))
            return "longer than the fixed length: " + quoted(expected);
        expected.resize(static_cast<size_t>(variable->length), ' ');
    }
    if (string_view_of(variable) != expected)
        return "holds " + quoted(string_view_of(variable)) + " for " + quoted(expected);
    return {};
}

}  // namespace

std::string check_typed_line(uint32_t type_word, std::string_view shown, const void* storage) {
    // The length cap is checked on the whole shown line, before any quotes are removed.
    if (shown.size() > static_cast<size_t>(INPUT_LINE_MAX_LENGTH))
        return "longer than a line may be: " + std::to_string(shown.size());
    std::string field;
    std::string problem;
    if (!field_of_line(type_word, shown, field, problem)) return problem;
    // INPUT_STRING is tested before the float flag. The size bits are read only for numbers.
    if ((type_word & INPUT_STRING) != 0)
        return check_string(field, static_cast<const StrDesc*>(storage));
    const uint32_t size = type_word & INPUT_SIZE_MASK;
    if ((type_word & INPUT_FLOAT) != 0) return check_float(size, field, storage);
    return check_integer(size, (type_word & INPUT_UNSIGNED) != 0, field, storage);
}

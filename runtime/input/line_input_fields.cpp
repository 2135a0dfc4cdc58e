// The line editor's field rules: splitting a line at commas and quotes, radix literals,
// the integer and floating-point forms with their ranges and precision, and storing each
// accepted field into its variable.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/input/line_input.h"
#include "runtime/input/private/line_input_fields.h"
#include "runtime/strings/strings.h"

namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "extended variables hold the 80-bit format of long double");

constexpr uint32_t SIZE_EXTENDED = 256;
// The longest radix literals, prefix included, and the most octal digits of 64 bits.
constexpr size_t HEX_LITERAL_MAX_LENGTH = 18;
constexpr size_t OCTAL_LITERAL_MAX_LENGTH = 24;
constexpr size_t OCTAL_DIGITS_MAX = 22;
// Exponents beyond this are out of every range already; accumulating stops there.
constexpr int64_t EXPONENT_SATURATION = 1000000;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int32_t hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

uint32_t size_of(uint32_t type_word) {
    return type_word & INPUT_SIZE_MASK;
}

// The limits a floating-point size keeps while typed: how many digits it takes after a
// point, and its largest and smallest powers with the significant digits allowed there.
struct FloatLimits {
    size_t digits_max;
    int64_t power_max;
    std::string_view power_max_digits;
    int64_t power_min;
    std::string_view power_min_digits;
    size_t leading_zeros_max;
};

// clang-format off
constexpr FloatLimits SINGLE_LIMITS = {
    // digits power_max  at the max     power_min  at the min   leading zeros
    8,       39,        "3402823",     -44,       "1401298",   43};
constexpr FloatLimits DOUBLE_LIMITS = {
    16,      309,       "17976931",    -323,      "4940656",   322};
// clang-format on

// ---------------------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------------------

// The largest value of an unsigned integer of size bits (1 to 64).
uint64_t unsigned_max(uint32_t size) {
    return size >= 64 ? ~uint64_t{0} : (uint64_t{1} << size) - 1;
}

// The decimal digit string of a 64-bit integer against its limit, compared digit by digit
// (both have the same count), so that no conversion can overflow.
bool digits_within(std::string_view digits, std::string_view limit) {
    if (digits.size() != limit.size()) return digits.size() < limit.size();
    return digits.compare(limit) <= 0;
}

// An integer field of size bits: its two's-complement bits in bits when acceptable.
bool integer_field(std::string_view field, uint32_t size, bool is_unsigned, uint64_t& bits) {
    bits = 0;
    uint64_t literal = 0;
    const int32_t radix = parse_radix_literal(field, literal);
    if (radix != RADIX_NONE) {
        // Every literal the parse accepts fits 64 bits; a narrower variable takes only
        // literals that its unsigned range holds, written in no more digits than its
        // largest value needs. The bare prefixes count as literals being typed.
        if (size < 64) {
            const size_t digits = field.size() > 2 ? field.size() - 2 : 0;
            const size_t digits_max = radix == RADIX_HEXADECIMAL ? (size + 3) / 4 : (size + 2) / 3;
            if (literal > unsigned_max(size) || digits > digits_max) return false;
        }
        bits = literal;
        return true;
    }
    size_t at = 0;
    const bool negative = field[0] == '-';
    if (negative) {
        if (is_unsigned) return false;
        at = 1;
        if (field.size() == 1) return true;
    }
    const std::string_view digits = field.substr(at);
    if (digits[0] == '0' && digits.size() > 1) return false;
    for (const char c : digits) {
        if (!is_digit(c)) return false;
    }
    if (size >= 64) {
        const std::string_view limit = is_unsigned ? "18446744073709551615"
                                       : negative  ? "9223372036854775808"
                                                   : "9223372036854775807";
        if (!digits_within(digits, limit)) return false;
        const std::string text(field);
        bits = is_unsigned ? std::strtoull(text.c_str(), nullptr, 10)
                           : static_cast<uint64_t>(std::strtoll(text.c_str(), nullptr, 10));
        return true;
    }
    const uint64_t limit = is_unsigned ? unsigned_max(size)
                           : negative  ? uint64_t{1} << (size - 1)
                                       : (uint64_t{1} << (size - 1)) - 1;
    uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit) return false;  // checked at each digit, so it never overflows
    }
    bits = negative ? ~value + 1 : value;
    return true;
}

// ---------------------------------------------------------------------------------------
// Floating point
// ---------------------------------------------------------------------------------------

// The parts of a floating-point field as typed.
struct FloatForm {
    std::string_view integer_digits;
    bool point = false;
    std::string_view fraction_digits;
    bool exponent_letter = false;
    bool exponent_negative = false;
    std::string_view exponent_digits;
};

bool all_zeros(std::string_view digits) {
    return digits.find_first_not_of('0') == std::string_view::npos;
}

// Reads field (after its minus sign) into form; false when it is not a number being typed.
bool read_float_form(std::string_view text, bool d_exponent_allowed, FloatForm& form) {
    size_t at = 0;
    const auto digits_from = [&text, &at]() {
        const size_t start = at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
        return text.substr(start, at - start);
    };
    form.integer_digits = digits_from();
    const bool single_zero = form.integer_digits == "0";
    if (form.integer_digits.size() > 1 && form.integer_digits[0] == '0') return false;
    if (at < text.size() && text[at] == '.') {
        form.point = true;
        ++at;
        form.fraction_digits = digits_from();
    } else if (single_zero && at < text.size()) {
        return false;  // a leading 0 takes only a point after it
    }
    if (at == text.size()) return true;
    const char letter = text[at];
    const bool exponent =
        letter == 'E' || letter == 'e' || (d_exponent_allowed && (letter == 'D' || letter == 'd'));
    if (!exponent) return false;
    // An exponent needs a mantissa: not at the start, not straight after the point, and
    // not before a digit other than 0.
    if (form.integer_digits.empty() && form.fraction_digits.empty()) return false;
    if (form.point && form.fraction_digits.empty()) return false;
    if (all_zeros(form.integer_digits) && all_zeros(form.fraction_digits)) return false;
    form.exponent_letter = true;
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        form.exponent_negative = text[at] == '-';
        ++at;
    }
    form.exponent_digits = digits_from();
    if (form.exponent_digits.size() > 1 && form.exponent_digits[0] == '0') return false;
    return at == text.size();
}

// The significant digits without the trailing zeros, which add nothing to the value.
std::string significant_digits(const FloatForm& form) {
    std::string digits(form.integer_digits);
    digits += form.fraction_digits;
    const size_t first = digits.find_first_not_of('0');
    const size_t last = digits.find_last_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first, last - first + 1);
}

// Whether a form stays within the range and precision of its size.
bool float_form_fits(const FloatForm& form, const FloatLimits& limits) {
    const bool has_integer = !all_zeros(form.integer_digits);
    const size_t leading_zeros = has_integer ? 0
                                             : std::min(form.fraction_digits.find_first_not_of('0'),
                                                        form.fraction_digits.size());
    if (leading_zeros > limits.leading_zeros_max) return false;
    const std::string significant = significant_digits(form);
    if (significant.empty()) return true;  // zero is in every range
    if (form.point) {
        const size_t digits = has_integer ? form.integer_digits.size() + form.fraction_digits.size()
                                          : form.fraction_digits.size() - leading_zeros;
        if (digits > limits.digits_max) return false;
    }
    int64_t exponent = 0;
    for (const char c : form.exponent_digits)
        exponent = std::min(exponent * 10 + (c - '0'), EXPONENT_SATURATION);
    if (form.exponent_negative) exponent = -exponent;
    const int64_t power = exponent + (has_integer ? static_cast<int64_t>(form.integer_digits.size())
                                                  : -static_cast<int64_t>(leading_zeros));
    if (power > limits.power_max) return false;
    if (power == limits.power_max && significant > limits.power_max_digits) return false;
    if (power < limits.power_min) return false;
    if (power == limits.power_min && significant < limits.power_min_digits) return false;
    return true;
}

// A floating-point field of size bits: its value in value when acceptable.
bool float_field(std::string_view field, uint32_t size, long double& value) {
    value = 0;
    uint64_t literal = 0;
    if (parse_radix_literal(field, literal) != RADIX_NONE) {
        value = static_cast<long double>(literal);
        return true;
    }
    const bool negative = field[0] == '-';
    FloatForm form;
    if (!read_float_form(field.substr(negative ? 1 : 0), size != 32, form)) return false;
    if (size == 32 && !float_form_fits(form, SINGLE_LIMITS)) return false;
    if (size == 64 && !float_form_fits(form, DOUBLE_LIMITS)) return false;
    // The conversion reads the longest number at the start, so an exponent still being
    // typed counts as absent. D exponents are written as E for it.
    std::string text(field);
    for (char& c : text) {
        if (c == 'D' || c == 'd') c = 'E';
    }
    if (size == 32) {
        value = std::strtof(text.c_str(), nullptr);
    } else {
        value = std::strtod(text.c_str(), nullptr);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Storing
// ---------------------------------------------------------------------------------------

size_t integer_bytes(uint32_t size) {
    return size / 8;
}

void store_float(void* storage, uint32_t size, long double value) {
    if (size == 32) {
        const auto single = static_cast<float>(value);
        std::memcpy(storage, &single, sizeof single);
    } else if (size == 64) {
        const auto dbl = static_cast<double>(value);
        std::memcpy(storage, &dbl, sizeof dbl);
    } else {
        std::memcpy(storage, &value, EXTENDED_VALUE_BYTES);
    }
}

}  // namespace

int32_t parse_radix_literal(std::string_view text, uint64_t& value) {
    value = 0;
    if (text.empty()) return RADIX_HEXADECIMAL;
    if (text[0] != '&') return RADIX_NONE;
    if (text.size() == 1) return RADIX_HEXADECIMAL;
    int32_t radix = RADIX_NONE;
    if (text[1] == 'H' || text[1] == 'h') radix = RADIX_HEXADECIMAL;
    if (text[1] == 'O' || text[1] == 'o') radix = RADIX_OCTAL;
    if (radix == RADIX_NONE || text.size() == 2) return radix;
    const std::string_view digits = text.substr(2);
    uint64_t accumulated = 0;
    if (radix == RADIX_HEXADECIMAL) {
        if (text.size() > HEX_LITERAL_MAX_LENGTH) return RADIX_NONE;
        for (const char c : digits) {
            const int32_t digit = hex_digit(c);
            if (digit < 0) return RADIX_NONE;
            accumulated = accumulated << 4 | static_cast<uint64_t>(digit);
        }
    } else {
        // 22 octal digits hold 66 bits: the first may only carry the 64th bit.
        if (text.size() > OCTAL_LITERAL_MAX_LENGTH) return RADIX_NONE;
        if (digits.size() == OCTAL_DIGITS_MAX && digits[0] != '0' && digits[0] != '1')
            return RADIX_NONE;
        for (const char c : digits) {
            if (c < '0' || c > '7') return RADIX_NONE;
            accumulated = accumulated << 3 | static_cast<uint64_t>(c - '0');
        }
    }
    value = accumulated;
    return radix;
}

bool split_line(std::string_view line, int32_t variable_count, LineSplit split,
                std::vector<std::string>& fields) {
    fields.assign(1, std::string());
    if (split == LineSplit::WHOLE_LINE) {
        fields[0] = line;
        return true;
    }
    enum class Quote { NONE, OPEN, CLOSED };
    Quote quote = Quote::NONE;
    bool field_started = false;
    for (const char c : line) {
        if (quote == Quote::OPEN) {
            if (c == '"') {
                quote = Quote::CLOSED;
            } else {
                fields.back() += c;
            }
            continue;
        }
        if (c == ',') {
            if (static_cast<int32_t>(fields.size()) >= variable_count) return false;
            fields.emplace_back();
            quote = Quote::NONE;
            field_started = false;
            continue;
        }
        if (quote == Quote::CLOSED) return false;
        if (c == '"' && !field_started) {
            quote = Quote::OPEN;
        } else {
            fields.back() += c;
        }
        field_started = true;
    }
    return true;
}

bool accept_field(std::string_view field, const InputVariable& variable) {
    const uint32_t type = variable.type_word;
    const uint32_t size = size_of(type);
    if ((type & INPUT_STRING) != 0) {
        auto* dest = static_cast<StrDesc*>(variable.storage);
        if (dest->fixed != 0 && field.size() > static_cast<size_t>(dest->length)) return false;
        string_assign(dest, string_from_literal(field.data(), static_cast<int32_t>(field.size())));
        return true;
    }
    const bool store = (type & INPUT_BIT_FIELD) == 0;
    if ((type & INPUT_FLOAT) != 0) {
        long double value = 0;
        if (field.empty()) {
            if (store) store_float(variable.storage, size, 0);
            return true;
        }
        if (!float_field(field, size, value)) return false;
        if (store) store_float(variable.storage, size, value);
        return true;
    }
    uint64_t bits = 0;
    if (!field.empty() && !integer_field(field, size, (type & INPUT_UNSIGNED) != 0, bits))
        return false;
    // Little-endian: the low bytes of the value are its first bytes.
    if (store) std::memcpy(variable.storage, &bits, integer_bytes(size));
    return true;
}

bool input_type_word_valid(uint32_t type_word) {
    const uint32_t size = size_of(type_word);
    if ((type_word & INPUT_STRING) != 0) return true;
    if ((type_word & INPUT_BIT_FIELD) != 0) return size >= 1 && size <= 64;
    if ((type_word & INPUT_FLOAT) != 0) return size == 32 || size == 64 || size == SIZE_EXTENDED;
    return size == 8 || size == 16 || size == 32 || size == 64;
}

void clear_input_variable(const InputVariable& variable) {
    const uint32_t type = variable.type_word;
    if ((type & INPUT_STRING) != 0) {
        // An empty value makes a fixed-length string all spaces.
        string_assign(static_cast<StrDesc*>(variable.storage), string_from_literal("", 0));
        return;
    }
    if ((type & INPUT_BIT_FIELD) != 0) return;
    const uint32_t size = size_of(type);
    const size_t bytes = (type & INPUT_FLOAT) != 0 && size == SIZE_EXTENDED
                             ? static_cast<size_t>(EXTENDED_VARIABLE_BYTES)
                             : integer_bytes(size);
    std::memset(variable.storage, 0, bytes);
}

// Serial-port names: COMn: followed by the line settings and options.
#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/files/streams.h"

namespace {

// Ports 1 to 255 are accepted; a higher number still counts as a port name but marks it malformed.
constexpr int32_t PORT_MAX = 255;
// Option times are milliseconds and fit in five digits.
constexpr uint32_t OPTION_TIME_MAX = 65535;
// Nine digits keep the speed below 2^31, so the cast to int32_t cannot overflow.
constexpr int32_t SPEED_DIGITS_MAX = 9;

constexpr int32_t DEFAULT_SPEED = 300;
constexpr char DEFAULT_PARITY = 'E';
constexpr int32_t DEFAULT_DATA_BITS = 7;
// At this speed and below a line has two stop bits by default.
constexpr int32_t SLOW_SPEED = 110;
// Defaults for CS and DS when the name leaves them out; CD defaults to 0 from the zeroed settings.
constexpr uint32_t DEFAULT_CS_MS = 1000;
constexpr uint32_t DEFAULT_DS_MS = 1000;

// ASCII letters only; every other byte passes through unchanged.
uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// A decimal number of at most max_digits digits (and no other character), or -1.
int64_t decimal(std::string_view text, size_t max_digits) {
    // Empty text or too many digits gives -1, e.g. decimal("12", 1) is -1 and decimal("8", 1) is
    // 8.
    if (text.empty() || text.size() > max_digits) return -1;
    int64_t value = 0;
    for (const char c : text) {
        if (!digit(static_cast<uint8_t>(c))) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The options after the four line fields; false when one is unknown or given twice.
bool read_option(std::string_view field, ComSettings* s, uint32_t* seen, bool* op_given) {
    // clang-format off
    //                               name    bit  timed
    struct Option { std::string_view name; uint32_t bit; bool timed; };
    // Each bit marks its option in seen so a repeat is caught; timed options may carry digits
    // right after the name.
    constexpr Option OPTIONS[] = {
        {"RS", 1, false}, {"LF", 2, false}, {"ASC", 4, false}, {"BIN", 8, false},
        {"TB", 16, false}, {"RB", 32, false}, {"CD", 64, true}, {"CS", 128, true},
        {"DS", 256, true}, {"OP", 512, true},
    };
    // clang-format on
    for (const Option& option : OPTIONS) {
        // A prefix match: "ASCX" matches ASC but is skipped as an untimed option with trailing
        // text, and then fails as unknown.
        if (!field.starts_with(option.name)) continue;
        const std::string_view rest = field.substr(option.name.size());
        if (!option.timed && !rest.empty()) continue;
        uint32_t time_ms = 0;
        // A timed option without digits sets its time to 0, e.g. "CD" gives cd_ms 0 and "CS2000"
        // gives cs_ms 2000; "CDX" fails here.
        if (option.timed && !rest.empty()) {
            const int64_t value = decimal(rest, 5);
            if (value < 0 || value > OPTION_TIME_MAX) return false;
            time_ms = static_cast<uint32_t>(value);
        }
        // The repeat check comes after the value is read, so "CD,CD5" fails on the second field.
        if ((*seen & option.bit) != 0) return false;
        *seen |= option.bit;
        // The default branch is OP, the only bit not listed.
        switch (option.bit) {
            case 1:
                s->request_to_send_off = true;
                break;
            case 2:
                s->line_feed = true;
                break;
            case 4:
                s->ascii = true;
                break;
            case 8:
                s->ascii = false;
                break;
            case 16:
                s->transmit_buffer = true;
                break;
            case 32:
                s->receive_buffer = true;
                break;
            case 64:
                s->cd_ms = time_ms;
                break;
            case 128:
                s->cs_ms = time_ms;
                break;
            case 256:
                s->ds_ms = time_ms;
                break;
            default:
                s->op_ms = time_ms;
                *op_given = true;
                break;
        }
        return true;
    }
    return false;
}

// Reads the fields after the colon into s; false when they are malformed.
bool read_fields(std::string_view rest, ComSettings* s) {
    bool stop_given = false;
    bool op_given = false;
    uint32_t seen = 0;
    // index counts empty fields too, so ":,N" keeps the default speed, sets parity N, and an empty
    // field keeps its default.
    for (size_t index = 0;; ++index) {
        const size_t comma = rest.find(',');
        const std::string_view field = rest.substr(0, comma);
        if (!field.empty()) {
            if (index == 0) {
                const int64_t speed = decimal(field, SPEED_DIGITS_MAX);
                // A speed of 0 is refused as well as non-digits.
                if (speed <= 0) return false;
                s->speed = static_cast<int32_t>(speed);
            } else if (index == 1) {
                // "PE" stores 'P'; single letters N, E, O, S and M are stored as they are.
                if (field == "PE") {
                    s->parity = 'P';
                } else if (field.size() == 1 &&
                           std::string_view("NEOSM").find(field[0]) != std::string_view::npos) {
                    s->parity = field[0];
                } else {
                    return false;
                }
            } else if (index == 2) {
                const int64_t bits = decimal(field, 1);
                // Data bits must be a single digit from 5 to 8.
                if (bits < 5 || bits > 8) return false;
                s->data_bits = static_cast<int32_t>(bits);
            } else if (index == 3) {
                if (field == "1")
                    s->stop_bits_tenths = 10;
                else if (field == "1.5")
                    s->stop_bits_tenths = 15;
                else if (field == "2")
                    s->stop_bits_tenths = 20;
                else
                    return false;
                stop_given = true;
            } else if (!read_option(field, s, &seen, &op_given)) {
                return false;
            }
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (!stop_given) {
        // Without a stop field: above 110 one stop bit; at 110 or below 1.5 with 5 data bits, else
        // 2. E.g. "COM1:110,N,5" gives 15, the default 300 gives 10.
        s->stop_bits_tenths = s->speed > SLOW_SPEED ? 10 : s->data_bits == 5 ? 15 : 20;
    }
    // A line feed after each carriage return belongs to text transfers only.
    s->line_feed = s->line_feed && s->ascii;
    // Without OP the time is ten times the larger of CD and DS, capped: defaults 0 and 1000 give
    // 10000; DS9000 gives 90000, capped to 65535.
    if (!op_given) s->op_ms = std::min(10 * std::max(s->cd_ms, s->ds_ms), OPTION_TIME_MAX);
    return true;
}

}  // namespace

// False means the name is not a port name at all; true with malformed set means it is one but its
// settings cannot be used.
bool parse_port_name(const uint8_t* name, size_t length, ComSettings* settings, bool* malformed) {
    *malformed = false;
    // Needs at least one character after "COM", matched in any case.
    if (length <= 3 || upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') {
        return false;
    }
    size_t end = 3;
    while (end < length && digit(name[end]))
        ++end;
    // Refuses a missing number, a leading zero (COM0:, COM01:) and a number not followed by a
    // colon.
    if (end == 3 || name[3] == '0' || end == length || name[end] != ':') return false;

    ComSettings s{};
    // Any run of digits past three is beyond the last port; it need not be summed.
    const int64_t port =
        end - 3 > 3
            ? PORT_MAX + 1
            : decimal(std::string_view(reinterpret_cast<const char*>(name) + 3, end - 3), 3);
    // A number past PORT_MAX is held at 256 so it fits in int32_t.
    s.port = static_cast<int32_t>(std::min<int64_t>(port, PORT_MAX + 1));
    s.speed = DEFAULT_SPEED;
    s.parity = DEFAULT_PARITY;
    s.data_bits = DEFAULT_DATA_BITS;
    s.cs_ms = DEFAULT_CS_MS;
    s.ds_ms = DEFAULT_DS_MS;
    // The settings are upper-cased first, so "cs500" and "pe" match like "CS500" and "PE".
    std::string rest;
    rest.reserve(length - end - 1);
    for (size_t i = end + 1; i < length; ++i)
        rest.push_back(static_cast<char>(upper(name[i])));
    // A port over 255 or bad settings still returns true, with port 0 and malformed set, e.g.
    // "COM256:" or "COM1:0".
    if (port > PORT_MAX || !read_fields(rest, &s)) {
        *malformed = true;
        s.port = 0;
    }
    *settings = s;
    return true;
}

// Reading connection names: "TCP/IP:port:host" for a client, "TCP/IP:port" for a
// host.
#include <cmath>
#include <cstring>

#include "runtime/net/net.h"
#include "runtime/strings/number_text.h"

namespace {

// sizeof counts the terminating NUL, so PROTOCOL_WORD_LENGTH is 6, the visible characters only.
constexpr char PROTOCOL_WORD[] = "TCP/IP";
constexpr int32_t PROTOCOL_WORD_LENGTH = sizeof(PROTOCOL_WORD) - 1;
constexpr int32_t MAX_FIELDS = 3;

struct Field {
    const uint8_t* text;
    int32_t length;
};

// Compares without regard to case: lower-case letters are raised before each comparison with the
// upper-case word, so "tcp/ip" and "Tcp/IP" both match.
bool is_protocol_word(const Field& field) {
    if (field.length != PROTOCOL_WORD_LENGTH) return false;
    for (int32_t i = 0; i < field.length; ++i) {
        uint8_t c = field.text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        if (c != static_cast<uint8_t>(PROTOCOL_WORD[i])) return false;
    }
    return true;
}

}  // namespace

NameResult parse_connection_name(const uint8_t* text, int32_t length, NameKind kind,
                                 ConnectionName* name) {
    Field fields[MAX_FIELDS] = {};
    int32_t count = 0;
    int32_t start = 0;
    // The loop runs to i == length so that the end of the text closes the last field as a ':'
    // would. "TCP/IP:80" gives the fields "TCP/IP" and "80", and an empty text gives one empty
    // field.
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != ':') continue;
        // A fourth field is refused before it is stored, so fields is never overrun:
        // "TCP/IP:1:h:x" fails at its third ':'.
        if (count == MAX_FIELDS) return NameResult::MALFORMED;
        fields[count++] = Field{text + start, i - start};
        start = i + 1;
    }
    const int32_t wanted = kind == NameKind::CLIENT ? 3 : 2;
    if (count != wanted || !is_protocol_word(fields[0])) return NameResult::MALFORMED;

    // The port field is read like any number text; the descriptor only lends it the bytes.
    StrDesc port_text{};
    port_text.text = const_cast<uint8_t*>(fields[1].text);
    port_text.length = fields[1].length;
    port_text.read_only = 1;
    // The negated range test also turns away a NaN. "80.5" rounds to 80.
    const long double value = std::nearbyint(text_to_number(&port_text));
    if (!(value >= 0 && value <= 65535)) return NameResult::BAD_PORT;
    name->port = static_cast<int32_t>(value);
    // The host stays a pointer into the caller's text rather than a copy, so it is usable only
    // while that text lives. For a host, the host fields are left as they were.
    if (kind == NameKind::CLIENT) {
        name->host = fields[2].text;
        name->host_length = fields[2].length;
    }
    return NameResult::OK;
}

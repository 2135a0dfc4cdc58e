// libFuzzer entry: any bytes as a connection name, read as a client's and as a
// host's.
//
// The text is read from an exact-size copy, so AddressSanitizer sees any read past it. The
// shape (field count and protocol word) is decided here independently; a connection name of
// the right shape gives a port from 0 to 65535 or a bad port, and a client's host is
// exactly the text after the second colon.
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/net/net.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

[[noreturn]] void report(const char* what, const uint8_t* text, size_t size) {
    fuzz_fail(
        "connection name fault",
        std::string(what) + ": \"" + std::string(reinterpret_cast<const char*>(text), size) + "\"");
}

bool right_shape(const std::string& text, NameKind kind) {
    size_t colons = 0;
    for (const char c : text)
        colons += c == ':' ? 1 : 0;
    if (colons != (kind == NameKind::CLIENT ? 2u : 1u)) return false;
    std::string word = text.substr(0, text.find(':'));
    for (char& c : word)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return word == "TCP/IP";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = fuzz_strings_prepare();
    (void)prepared;
    if (size > 4096) return 0;
    auto* text = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(text, data, size);
    const std::string copy(reinterpret_cast<const char*>(data), size);
    for (const NameKind kind : {NameKind::CLIENT, NameKind::HOST}) {
        ConnectionName name;
        const NameResult result =
            parse_connection_name(text, static_cast<int32_t>(size), kind, &name);
        const bool shaped = right_shape(copy, kind);
        if ((result == NameResult::MALFORMED) == shaped)
            report("shape decided wrongly", text, size);
        if (result == NameResult::OK) {
            if (name.port < 0 || name.port > 65535) report("a port out of range", text, size);
            if (kind == NameKind::CLIENT) {
                const size_t host = copy.find(':', copy.find(':') + 1) + 1;
                if (name.host != text + host ||
                    name.host_length != static_cast<int32_t>(size - host)) {
                    report("the host is not the last field", text, size);
                }
            } else if (name.host != nullptr || name.host_length != 0) {
                report("a host's connection name with a host", text, size);
            }
        }
        // A radix literal too long for a number raises its error; the next text starts
        // afresh.
        if (error_pending() && pending_error != ERROR_OVERFLOW)
            report("an error other than overflow", text, size);
        fuzz_settle_errors();
    }
    std::free(text);
    return 0;
}

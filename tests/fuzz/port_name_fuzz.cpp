// libFuzzer entry: any bytes as a name that may be a serial-port name.
//
// The name is read from an exact-size copy, so AddressSanitizer sees any read past it. A
// name is a port only when it starts with COM, digits and a colon; a well-formed port's
// settings must lie in their ranges, and written back in full as a port name they
// must read back the same.
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/files/streams.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

[[noreturn]] void report(const char* what, const uint8_t* name, size_t size) {
    fuzz_fail("port name fault", std::string(what) + ": \"" +
                                     std::string(reinterpret_cast<const char*>(name), size) + "\"");
}

bool looks_like_port(const uint8_t* name, size_t size) {
    if (size < 5 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' || (name[2] | 0x20) != 'm')
        return false;
    size_t end = 3;
    while (end < size && name[end] >= '0' && name[end] <= '9')
        ++end;
    return end > 3 && name[3] != '0' && end < size && name[end] == ':';
}

bool in_ranges(const ComSettings& s) {
    const bool stop =
        s.stop_bits_tenths == 10 || s.stop_bits_tenths == 15 || s.stop_bits_tenths == 20;
    return s.port >= 1 && s.port <= 255 && s.speed > 0 &&
           std::strchr("NEOSMP", s.parity) != nullptr && s.parity != '\0' && s.data_bits >= 5 &&
           s.data_bits <= 8 && stop && s.cd_ms <= 65535 && s.cs_ms <= 65535 && s.ds_ms <= 65535 &&
           s.op_ms <= 65535 && (!s.line_feed || s.ascii);
}

// The port name that gives every setting of s.
std::string written(const ComSettings& s) {
    std::string text = "COM" + std::to_string(s.port) + ":" + std::to_string(s.speed) + ",";
    text += s.parity == 'P' ? std::string("PE") : std::string(1, s.parity);
    text += "," + std::to_string(s.data_bits) + ",";
    text += s.stop_bits_tenths == 10 ? "1" : s.stop_bits_tenths == 15 ? "1.5" : "2";
    if (s.request_to_send_off) text += ",RS";
    if (s.line_feed) text += ",LF";
    text += s.ascii ? ",ASC" : ",BIN";
    if (s.transmit_buffer) text += ",TB";
    if (s.receive_buffer) text += ",RB";
    text += ",CD" + std::to_string(s.cd_ms) + ",CS" + std::to_string(s.cs_ms) + ",DS" +
            std::to_string(s.ds_ms) + ",OP" + std::to_string(s.op_ms);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* name = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(name, data, size);
    ComSettings settings{};
    bool malformed = true;
    const bool is_port = parse_port_name(name, size, &settings, &malformed);
    if (is_port != looks_like_port(name, size)) report("port or file decided wrongly", name, size);
    if (!is_port && malformed) report("a file name called malformed", name, size);
    if (is_port && !malformed) {
        if (!in_ranges(settings)) report("a setting out of its range", name, size);
        const std::string again = written(settings);
        ComSettings back{};
        bool back_malformed = true;
        if (!parse_port_name(reinterpret_cast<const uint8_t*>(again.data()), again.size(), &back,
                             &back_malformed) ||
            back_malformed || back != settings) {
            report("settings written back read differently", name, size);
        }
    }
    std::free(name);
    return 0;
}

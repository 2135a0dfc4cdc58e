// The bookkeeping of open serial ports and the device a port number names through the
// environment: the same on every system, so kept out of the backends.
#include "runtime/platform/private/serial_ports.h"

#include <cstdlib>
#include <map>

namespace {

// The settings of each open port, by its platform file.
std::map<PlatformFile, SerialConfig> open_ports;

}  // namespace

void serial_port_opened(PlatformFile port, const SerialConfig& config) {
    open_ports[port] = config;
}

const SerialConfig* serial_port_config(PlatformFile port) {
    const auto found = open_ports.find(port);
    return found == open_ports.end() ? nullptr : &found->second;
}

void serial_port_closed(PlatformFile port) {
    open_ports.erase(port);
}

std::string serial_device_chosen(int32_t port) {
    const std::string variable = "GRAVEWICK_COM" + std::to_string(port);
    const char* chosen = std::getenv(variable.c_str());
    return chosen != nullptr ? chosen : "";
}

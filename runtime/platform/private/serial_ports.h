// What the serial backends share, and what the file backend tells them.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/platform/file.h"
#include "runtime/platform/serial.h"

// Remembers the settings port was opened with, for its transfers' time-outs.
void serial_port_opened(PlatformFile port, const SerialConfig& config);

// The settings port was opened with; null when it is no open port.
const SerialConfig* serial_port_config(PlatformFile port);

// Forgets the settings of port as it closes (any other file is ignored).
void serial_port_closed(PlatformFile port);

// The device GRAVEWICK_COM<port> names in the environment; empty when it names none.
std::string serial_device_chosen(int32_t port);

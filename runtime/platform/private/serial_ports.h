// What the file backend tells the serial backend.
#pragma once

#include "runtime/platform/file.h"

// Forgets the settings of port as it closes (any other file is ignored).
void serial_port_closed(PlatformFile port);

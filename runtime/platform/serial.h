// Serial ports: opening a port's device with its line settings and time-outs, transfers
// bounded by those time-outs, and the bytes waiting in its input queue. An open port is a
// PlatformFile that platform_file_close closes.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/platform/file.h"

// The line settings and time-outs of a port.
struct SerialConfig {
    int32_t port;  // 1-255
    int32_t speed;
    char parity;  // N, E, O, S, M, or P (taken as even)
    int32_t data_bits;
    int32_t stop_bits_tenths;  // 10, 15 (taken as 2 where the line has no 1.5) or 20
    bool request_to_send_off;
    bool binary;                // off: the end-of-file byte 26 ends input
    uint32_t read_timeout_ms;   // a read waits at most this long in total; 0: not at all
    uint32_t write_timeout_ms;  // a write waits at most this long in total; 0: not at all
};

// The device port n names: on Linux the environment variable GRAVEWICK_COM<n> when set,
// else /dev/ttyS<n-1>; on Windows \\.\COM<n>.
std::string platform_serial_device(int32_t port);

// Opens the port's device for the access, shared with no other open, and applies config;
// NO_PLATFORM_FILE, with *failure set, when the device is missing or refuses a setting.
PlatformFile platform_serial_open(const SerialConfig& config, bool read, bool write,
                                  FileFailure* failure);

// Asked at least every SERIAL_GIVE_UP_POLL_MS while a transfer waits: true ends the wait
// early (the process is stopping), with what was transferred so far.
using SerialGiveUp = bool (*)();
inline constexpr uint32_t SERIAL_GIVE_UP_POLL_MS = 50;

// Reads up to length bytes, waiting at most the read time-out; the number read, or -1.
int64_t platform_serial_read(PlatformFile port, void* buffer, uint64_t length,
                             SerialGiveUp give_up);

// Writes length bytes, waiting at most the write time-out; the number written, or -1.
int64_t platform_serial_write(PlatformFile port, const void* buffer, uint64_t length,
                              SerialGiveUp give_up);

// The bytes received and not yet read, or -1.
int64_t platform_serial_bytes_waiting(PlatformFile port);

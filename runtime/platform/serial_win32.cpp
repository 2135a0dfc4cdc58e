// Windows backend of serial ports: the communications device with a DCB, COMMTIMEOUTS
// for the bounded transfers, and ClearCommError for the bytes waiting.
#include <windows.h>

#include <algorithm>

#include "runtime/platform/private/serial_ports.h"
#include "runtime/platform/serial.h"

namespace {

// Turns the integer handle that platform_serial_open packed back into the HANDLE it came from.
HANDLE handle_of(PlatformFile port) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(port));
}

// Maps the configured parity letter to a DCB parity value; 'E' and any letter not listed give even
// parity.
BYTE parity_of(char parity) {
    switch (parity) {
        case 'N':
            return NOPARITY;
        case 'O':
            return ODDPARITY;
        case 'S':
            return SPACEPARITY;
        case 'M':
            return MARKPARITY;
        default:  // E, and PE
            return EVENPARITY;
    }
}

// Stop bits are given in tenths: 15 gives 1.5 and 20 gives 2; any other value, 10 included, gives
// one stop bit.
BYTE stop_bits_of(int32_t tenths) {
    return tenths == 15 ? ONE5STOPBITS : tenths == 20 ? TWOSTOPBITS : ONESTOPBIT;
}

bool configure(HANDLE handle, const SerialConfig& config) {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    // Starts from the device's current state, so the DCB fields not set below keep their present
    // values.
    if (!GetCommState(handle, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(config.speed);
    dcb.ByteSize = static_cast<BYTE>(config.data_bits);
    dcb.StopBits = stop_bits_of(config.stop_bits_tenths);
    dcb.Parity = parity_of(config.parity);
    dcb.fParity = config.parity != 'N';
    dcb.fBinary = config.binary;
    dcb.EofChar = 26;
    // RTS handshaking and CTS output flow control are switched on or off together.
    dcb.fRtsControl = config.request_to_send_off ? RTS_CONTROL_DISABLE : RTS_CONTROL_HANDSHAKE;
    dcb.fOutxCtsFlow = !config.request_to_send_off;
    if (!SetCommState(handle, &dcb)) return false;

    // Each ReadFile or WriteFile waits one slice at most, so that a transfer can ask
    // between slices whether to give up; the transfer keeps its own total.
    COMMTIMEOUTS timeouts{};
    // The interval and multiplier fields stay zero, so only this constant bounds each call.
    timeouts.ReadTotalTimeoutConstant = SERIAL_GIVE_UP_POLL_MS;
    timeouts.WriteTotalTimeoutConstant = SERIAL_GIVE_UP_POLL_MS;
    if (!SetCommTimeouts(handle, &timeouts)) return false;
    // Throws away bytes left in the device's queues from before this open.
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return true;
}

}  // namespace

std::string platform_serial_device(int32_t port) {
    const std::string chosen = serial_device_chosen(port);
    if (!chosen.empty()) return chosen;
    // With no chosen device name, port 3 gives "\\.\COM3"; this device-namespace form also reaches
    // ports numbered above 9.
    return "\\\\.\\COM" + std::to_string(port);
}

PlatformFile platform_serial_open(const SerialConfig& config, bool read, bool write,
                                  FileFailure* failure) {
    DWORD access = 0;
    if (read) access |= GENERIC_READ;
    if (write) access |= GENERIC_WRITE;
    // Share mode 0 opens the port for this handle alone.
    const HANDLE handle = CreateFileA(platform_serial_device(config.port).c_str(), access, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *failure = FileFailure::NOT_READY;
        return NO_PLATFORM_FILE;
    }
    if (!configure(handle, config)) {
        CloseHandle(handle);
        *failure = FileFailure::NOT_READY;
        return NO_PLATFORM_FILE;
    }
    const PlatformFile port = static_cast<PlatformFile>(reinterpret_cast<intptr_t>(handle));
    // Records config under the port; transfer looks it up again through serial_port_config.
    serial_port_opened(port, config);
    *failure = FileFailure::NONE;
    return port;
}

namespace {

// Transfers in slices until length bytes have gone, the port's limit has passed, or
// give_up says so; with a limit of 0 one transfer takes only what is there.
int64_t transfer(PlatformFile port, uint8_t* bytes, uint64_t length, bool writing,
                 SerialGiveUp give_up) {
    const SerialConfig* config = serial_port_config(port);
    // A port that serial_port_opened never recorded has no limits to go by.
    if (config == nullptr) return -1;
    const uint32_t limit_ms = writing ? config->write_timeout_ms : config->read_timeout_ms;
    // With a limit of 0 the deadline is already reached, so the loop stops after the first slice.
    const ULONGLONG deadline = GetTickCount64() + limit_ms;
    uint64_t done = 0;
    while (done < length) {
        if (limit_ms == 0 && !writing) {
            DWORD errors = 0;
            COMSTAT status{};
            // A read with no limit only goes on while bytes are queued; with none, it returns 0
            // without calling ReadFile.
            if (!ClearCommError(handle_of(port), &errors, &status) || status.cbInQue == 0) break;
        }
        // Each call asks for at most 1 << 30 bytes, so the count fits a DWORD.
        const DWORD asked = static_cast<DWORD>(std::min<uint64_t>(length - done, 1u << 30));
        DWORD moved = 0;
        const BOOL ok = writing ? WriteFile(handle_of(port), bytes + done, asked, &moved, nullptr)
                                : ReadFile(handle_of(port), bytes + done, asked, &moved, nullptr);
        // A failure after some bytes have moved reports that count; a failure before any reports
        // -1.
        if (!ok) return done > 0 ? static_cast<int64_t>(done) : -1;
        done += moved;
        if (GetTickCount64() >= deadline || (give_up != nullptr && give_up())) break;
    }
    return static_cast<int64_t>(done);
}

}  // namespace

int64_t platform_serial_read(PlatformFile port, void* buffer, uint64_t length,
                             SerialGiveUp give_up) {
    return transfer(port, static_cast<uint8_t*>(buffer), length, false, give_up);
}

int64_t platform_serial_write(PlatformFile port, const void* buffer, uint64_t length,
                              SerialGiveUp give_up) {
    // The cast drops const only to share transfer; WriteFile only reads the buffer.
    return transfer(port, static_cast<uint8_t*>(const_cast<void*>(buffer)), length, true, give_up);
}

int64_t platform_serial_bytes_waiting(PlatformFile port) {
    DWORD errors = 0;
    COMSTAT status{};
    // ClearCommError also resets the device's error flags as it reports the input queue.
    if (!ClearCommError(handle_of(port), &errors, &status)) return -1;
    return status.cbInQue;
}

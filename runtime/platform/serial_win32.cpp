// Windows backend of serial ports: the communications device with a DCB, COMMTIMEOUTS
// for the bounded transfers, and ClearCommError for the bytes waiting.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "runtime/platform/serial.h"

namespace {

HANDLE handle_of(PlatformFile port) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(port));
}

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

BYTE stop_bits_of(int32_t tenths) {
    return tenths == 15 ? ONE5STOPBITS : tenths == 20 ? TWOSTOPBITS : ONESTOPBIT;
}

bool configure(HANDLE handle, const SerialConfig& config) {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!GetCommState(handle, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(config.speed);
    dcb.ByteSize = static_cast<BYTE>(config.data_bits);
    dcb.StopBits = stop_bits_of(config.stop_bits_tenths);
    dcb.Parity = parity_of(config.parity);
    dcb.fParity = config.parity != 'N';
    dcb.fBinary = config.binary;
    dcb.EofChar = 26;
    dcb.fRtsControl = config.request_to_send_off ? RTS_CONTROL_DISABLE : RTS_CONTROL_HANDSHAKE;
    dcb.fOutxCtsFlow = !config.request_to_send_off;
    if (!SetCommState(handle, &dcb)) return false;

    COMMTIMEOUTS timeouts{};
    if (config.read_timeout_ms != 0) {
        timeouts.ReadTotalTimeoutConstant = config.read_timeout_ms;
    } else {
        // Return at once with whatever has arrived.
        timeouts.ReadIntervalTimeout = MAXDWORD;
    }
    // The system takes a write constant of 0 as no limit at all; the shortest limit it
    // keeps is the nearest to not waiting.
    timeouts.WriteTotalTimeoutConstant = std::max<DWORD>(config.write_timeout_ms, 1);
    if (!SetCommTimeouts(handle, &timeouts)) return false;
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return true;
}

}  // namespace

std::string platform_serial_device(int32_t port) {
    const std::string variable = "GRAVEWICK_COM" + std::to_string(port);
    const char* chosen = std::getenv(variable.c_str());
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return "\\\\.\\COM" + std::to_string(port);
}

PlatformFile platform_serial_open(const SerialConfig& config, bool read, bool write,
                                  FileFailure* failure) {
    DWORD access = 0;
    if (read) access |= GENERIC_READ;
    if (write) access |= GENERIC_WRITE;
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
    *failure = FileFailure::NONE;
    return static_cast<PlatformFile>(reinterpret_cast<intptr_t>(handle));
}

int64_t platform_serial_read(PlatformFile port, void* buffer, uint64_t length) {
    const DWORD asked = static_cast<DWORD>(std::min<uint64_t>(length, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle_of(port), buffer, asked, &got, nullptr)) return -1;
    return got;
}

int64_t platform_serial_write(PlatformFile port, const void* buffer, uint64_t length) {
    const DWORD asked = static_cast<DWORD>(std::min<uint64_t>(length, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(handle_of(port), buffer, asked, &put, nullptr)) return -1;
    return put;
}

int64_t platform_serial_bytes_waiting(PlatformFile port) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_of(port), &errors, &status)) return -1;
    return status.cbInQue;
}

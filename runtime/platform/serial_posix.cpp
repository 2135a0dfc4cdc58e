// termios backend of serial ports.
//
// A port's device stays non-blocking; every transfer waits for it with poll against one
// deadline, so no setting of the line (or a device that never answers) can hold the
// program longer than the port's time-out. The device is opened without becoming the
// controlling terminal and is locked against other opens of this runtime with flock.
// Settings and unread bytes of a terminal outlive its last close, so every field is set
// and both queues are flushed at the open.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "runtime/platform/private/serial_ports.h"
#include "runtime/platform/serial.h"

namespace {

struct Speed {
    int32_t bits_per_second;
    speed_t code;
};
// clang-format off
constexpr Speed SPEEDS[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};
// clang-format on

bool speed_code(int32_t speed, speed_t* code) {
    for (const Speed& s : SPEEDS) {
        if (s.bits_per_second == speed) {
            *code = s.code;
            return true;
        }
    }
    return false;
}

bool configure(int fd, const SerialConfig& config) {
    speed_t speed = B0;
    if (!speed_code(config.speed, &speed)) return false;
    struct termios t {};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    t.c_cflag |= CLOCAL | CREAD;
    constexpr tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= SIZES[config.data_bits - 5];
    // The line has no one and a half stop bits; two come nearest.
    if (config.stop_bits_tenths != 10) t.c_cflag |= CSTOPB;
    switch (config.parity) {
        case 'O':
            t.c_cflag |= PARENB | PARODD;
            break;
        case 'S':
            t.c_cflag |= PARENB | CMSPAR;
            break;
        case 'M':
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 'N':
            break;
        default:  // E, and PE
            t.c_cflag |= PARENB;
            break;
    }
    if (config.parity != 'N') t.c_iflag |= INPCK;
    // Hardware flow control follows request-to-send unless the program turned it off.
    if (!config.request_to_send_off) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
    tcflush(fd, TCIOFLUSH);
    return true;
}

int64_t now_ms() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until fd is ready for events; false once the deadline passes or give_up says so.
bool wait_ready(int fd, short events, int64_t deadline_ms, SerialGiveUp give_up) {
    for (;;) {
        const int64_t left = deadline_ms - now_ms();
        if (left <= 0) return false;
        struct pollfd p {
            fd, events, 0
        };
        const int ready =
            poll(&p, 1, static_cast<int>(std::min<int64_t>(left, SERIAL_GIVE_UP_POLL_MS)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (give_up != nullptr && give_up()) return false;
    }
}

}  // namespace

std::string platform_serial_device(int32_t port) {
    const std::string chosen = serial_device_chosen(port);
    if (!chosen.empty()) return chosen;
    return "/dev/ttyS" + std::to_string(port - 1);
}

PlatformFile platform_serial_open(const SerialConfig& config, bool read, bool write,
                                  FileFailure* failure) {
    if (config.data_bits < 5 || config.data_bits > 8) {
        *failure = FileFailure::NOT_READY;
        return NO_PLATFORM_FILE;
    }
    const int access = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    const int fd = open(platform_serial_device(config.port).c_str(),
                        access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *failure =
            errno == EACCES || errno == EBUSY ? FileFailure::ACCESS_DENIED : FileFailure::NOT_READY;
        return NO_PLATFORM_FILE;
    }
    // A port is never shared, and only a terminal has a line to configure.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || !configure(fd, config)) {
        close(fd);
        *failure = FileFailure::NOT_READY;
        return NO_PLATFORM_FILE;
    }
    serial_port_opened(fd, config);
    *failure = FileFailure::NONE;
    return fd;
}

int64_t platform_serial_read(PlatformFile port, void* buffer, uint64_t length,
                             SerialGiveUp give_up) {
    const SerialConfig* config = serial_port_config(port);
    if (config == nullptr) return -1;
    const int64_t deadline = now_ms() + config->read_timeout_ms;
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        const size_t chunk = std::min<uint64_t>(length - done, SSIZE_MAX);
        const ssize_t got = read(port, out + done, chunk);
        if (got > 0) {
            done += static_cast<uint64_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN) return done > 0 ? static_cast<int64_t>(done) : -1;
        if (!wait_ready(port, POLLIN, deadline, give_up)) break;
    }
    return static_cast<int64_t>(done);
}

int64_t platform_serial_write(PlatformFile port, const void* buffer, uint64_t length,
                              SerialGiveUp give_up) {
    const SerialConfig* config = serial_port_config(port);
    if (config == nullptr) return -1;
    const int64_t deadline = now_ms() + config->write_timeout_ms;
    const auto* in = static_cast<const unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        const size_t chunk = std::min<uint64_t>(length - done, SSIZE_MAX);
        const ssize_t put = write(port, in + done, chunk);
        if (put > 0) {
            done += static_cast<uint64_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN) return done > 0 ? static_cast<int64_t>(done) : -1;
        if (!wait_ready(port, POLLOUT, deadline, give_up)) break;
    }
    return static_cast<int64_t>(done);
}

int64_t platform_serial_bytes_waiting(PlatformFile port) {
    int waiting = 0;
    if (serial_port_config(port) == nullptr || ioctl(port, FIONREAD, &waiting) != 0) {
        return -1;
    }
    return waiting;
}

// POSIX backend of TCP sockets.
//
// Sends carry MSG_NOSIGNAL, so a peer that has gone makes a send fail instead of ending
// the process with a broken-pipe signal. Sockets are created close-on-exec, so a child
// process started by a shell statement never keeps a connection open.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/platform/private/socket_resolve.h"
#include "runtime/platform/socket.h"

namespace {

int fd_of(PlatformSocket s) {
    return static_cast<int>(s);
}

bool make_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

sockaddr_in ipv4_address(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    return a;
}

// Waits for events on fd for at most wait_ms; false at the bound or on failure.
bool wait_for(int fd, short events, uint32_t wait_ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int ready = poll(&p, 1, static_cast<int>(wait_ms));
        if (ready > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0 || (p.revents & events);
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Each put is one send the program has finished composing: waiting to gather more only
// delays the peer.
void no_delay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// A connect that has finished may still have failed: the socket holds its error.
bool no_pending_error(int fd) {
    int error = 0;
    socklen_t size = sizeof(error);
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

}  // namespace

bool platform_socket_start() {
    return true;
}

bool resolve_ipv4_now(const std::string& host, uint32_t* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

PlatformSocket platform_socket_connect(uint32_t address, uint16_t port, uint32_t bound_ms) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return NO_PLATFORM_SOCKET;
    const sockaddr_in a = ipv4_address(address, port);
    bool connected = false;
    if (bound_ms == 0) {
        int result = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
        while (result != 0 && errno == EINTR) {
            // An interrupted blocking connect goes on in the background; wait for it.
            result = wait_for(fd, POLLOUT, UINT32_MAX >> 1) ? 0 : -1;
        }
        connected = result == 0 && make_non_blocking(fd) && no_pending_error(fd);
    } else if (make_non_blocking(fd)) {
        const int result = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
        connected = (result == 0 || (errno == EINPROGRESS && wait_for(fd, POLLOUT, bound_ms))) &&
                    no_pending_error(fd);
    }
    if (!connected) {
        close(fd);
        return NO_PLATFORM_SOCKET;
    }
    no_delay(fd);
    return fd;
}

PlatformSocket platform_socket_listen(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return NO_PLATFORM_SOCKET;
    // A host started again at once finds its port still held by the closed connections
    // of its last run; those must not keep it from listening.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    const sockaddr_in a = ipv4_address(htonl(INADDR_ANY), port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 ||
        listen(fd, SOMAXCONN) != 0 || !make_non_blocking(fd)) {
        close(fd);
        return NO_PLATFORM_SOCKET;
    }
    return fd;
}

PlatformSocket platform_socket_accept(PlatformSocket host) {
    for (;;) {
        const int fd = accept4(fd_of(host), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            no_delay(fd);
            return fd;
        }
        // A connection reset while it waited is dropped; the next one may be fine.
        if (errno != EINTR && errno != ECONNABORTED) return NO_PLATFORM_SOCKET;
    }
}

int64_t platform_socket_receive(PlatformSocket s, void* buffer, uint64_t length) {
    for (;;) {
        const ssize_t n = recv(fd_of(s), buffer, length, 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? SOCKET_WOULD_BLOCK : SOCKET_FAILED;
    }
}

int64_t platform_socket_send(PlatformSocket s, const void* buffer, uint64_t length) {
    for (;;) {
        const ssize_t n = send(fd_of(s), buffer, length, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? SOCKET_WOULD_BLOCK : SOCKET_FAILED;
    }
}

bool platform_socket_wait_writable(PlatformSocket s, uint32_t wait_ms) {
    return wait_for(fd_of(s), POLLOUT, wait_ms);
}

uint16_t platform_socket_local_port(PlatformSocket s) {
    sockaddr_in a{};
    socklen_t size = sizeof(a);
    if (getsockname(fd_of(s), reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
    return ntohs(a.sin_port);
}

void platform_socket_close(PlatformSocket s) {
    if (s == NO_PLATFORM_SOCKET) return;
    close(fd_of(s));
}

// Winsock backend of TCP sockets.
//
// The library is started once with version 1.1 asked for. Sockets are non-blocking
// through FIONBIO; Windows has no broken-pipe signal, so sends need no flag for it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>

#include "runtime/platform/private/socket_resolve.h"
#include "runtime/platform/socket.h"

namespace {

SOCKET socket_of(PlatformSocket s) {
    return static_cast<SOCKET>(s);
}

// Maps INVALID_SOCKET to NO_PLATFORM_SOCKET, so callers test one sentinel whatever the system's
// invalid value is.
PlatformSocket handle_of(SOCKET s) {
    return s == INVALID_SOCKET ? NO_PLATFORM_SOCKET : static_cast<PlatformSocket>(s);
}

bool make_non_blocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

void no_delay(SOCKET s) {
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
}

// The address is stored as given, so it must already be in network byte order; only the port is
// converted.
sockaddr_in ipv4_address(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    return a;
}

// Waits until s can send (or, while connecting, has failed) for at most wait_ms.
bool wait_writable(SOCKET s, uint32_t wait_ms) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // Splits the wait into whole seconds and leftover microseconds: 2500 ms gives 2 s and 500000
    // µs.
    timeval bound{static_cast<long>(wait_ms / 1000), static_cast<long>(wait_ms % 1000 * 1000)};
    // Winsock ignores select's first argument; a failed non-blocking connect is reported in the
    // exception set, which is why a writable socket that is also in it counts as not ready.
    const int ready = select(0, nullptr, &writable, &failed, &bound);
    return ready > 0 && FD_ISSET(s, &writable) && !FD_ISSET(s, &failed);
}

// 1 started, -1 refused, 0 not asked yet.
std::atomic<int32_t> started{0};

}  // namespace

bool platform_socket_start() {
    // A refused start is remembered as -1, so later calls return false without calling WSAStartup
    // again.
    int32_t state = started.load(std::memory_order_acquire);
    if (state == 0) {
        WSADATA data;
        state = WSAStartup(MAKEWORD(1, 1), &data) == 0 ? 1 : -1;
        started.store(state, std::memory_order_release);
    }
    return state > 0;
}

bool resolve_ipv4_now(const std::string& host, uint32_t* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first returned address is used; with the AF_INET hint, ai_addr holds a sockaddr_in.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

PlatformSocket platform_socket_connect(uint32_t address, uint16_t port, uint32_t bound_ms) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return NO_PLATFORM_SOCKET;
    const sockaddr_in a = ipv4_address(address, port);
    bool connected = false;
    // With no bound, the connect blocks and the socket turns non-blocking only afterwards. With a
    // bound, WSAEWOULDBLOCK means the connect is in progress, and it succeeds once the socket
    // turns writable within bound_ms.
    if (bound_ms == 0) {
        connected = connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0 &&
                    make_non_blocking(s);
    } else if (make_non_blocking(s)) {
        connected = connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0 ||
                    (WSAGetLastError() == WSAEWOULDBLOCK && wait_writable(s, bound_ms));
    }
    // Every failure path closes the socket, so a failed connect leaks no handle.
    if (!connected) {
        closesocket(s);
        return NO_PLATFORM_SOCKET;
    }
    // The result of no_delay is ignored: a socket that keeps Nagle's delay still works.
    no_delay(s);
    return handle_of(s);
}

PlatformSocket platform_socket_listen(uint16_t port) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return NO_PLATFORM_SOCKET;
    // Windows lets a second socket take a port held with the reuse option, so the port is
    // held exclusively instead.
    const BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof(on));
    // htonl because ipv4_address takes the address in network byte order.
    const sockaddr_in a = ipv4_address(htonl(INADDR_ANY), port);
    // The listening socket is made non-blocking last, so accept returns at once when nobody is
    // waiting.
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 ||
        listen(s, SOMAXCONN) != 0 || !make_non_blocking(s)) {
        closesocket(s);
        return NO_PLATFORM_SOCKET;
    }
    return handle_of(s);
}

PlatformSocket platform_socket_accept(PlatformSocket host) {
    for (;;) {
        const SOCKET s = accept(socket_of(host), nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            make_non_blocking(s);
            no_delay(s);
            return handle_of(s);
        }
        // A peer that reset before being accepted is skipped and the next one tried; any other
        // error, WSAEWOULDBLOCK included, ends with NO_PLATFORM_SOCKET.
        if (WSAGetLastError() != WSAECONNRESET) return NO_PLATFORM_SOCKET;
    }
}

int64_t platform_socket_receive(PlatformSocket s, void* buffer, uint64_t length) {
    // recv takes an int, so a larger length is cut to INT32_MAX and the caller sees a short read.
    // A return of 0 means the peer closed.
    const int wanted = length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
    const int n = recv(socket_of(s), static_cast<char*>(buffer), wanted, 0);
    if (n >= 0) return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_WOULD_BLOCK : SOCKET_FAILED;
}

int64_t platform_socket_send(PlatformSocket s, const void* buffer, uint64_t length) {
    // As for receiving, a send longer than INT32_MAX is cut and reported as partial.
    const int wanted = length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
    const int n = send(socket_of(s), static_cast<const char*>(buffer), wanted, 0);
    if (n >= 0) return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_WOULD_BLOCK : SOCKET_FAILED;
}

bool platform_socket_wait_writable(PlatformSocket s, uint32_t wait_ms) {
    return wait_writable(socket_of(s), wait_ms);
}

uint16_t platform_socket_local_port(PlatformSocket s) {
    sockaddr_in a{};
    int size = sizeof(a);
    // 0 is returned on failure; after listening on port 0 this gives the port the system chose.
    if (getsockname(socket_of(s), reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
    return ntohs(a.sin_port);
}

void platform_socket_close(PlatformSocket s) {
    if (s == NO_PLATFORM_SOCKET) return;
    closesocket(socket_of(s));
}

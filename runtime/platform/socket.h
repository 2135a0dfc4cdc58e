// TCP sockets over IPv4: starting the socket library, resolving a host name, connecting,
// listening and accepting, non-blocking transfers, and closing.
//
// Every socket this interface hands out is non-blocking once it is set up; a transfer
// never waits, and a send to a peer that has gone never raises a signal.
#pragma once

#include <cstdint>
#include <string>

// An open socket; NO_PLATFORM_SOCKET when there is none.
using PlatformSocket = int64_t;
inline constexpr PlatformSocket NO_PLATFORM_SOCKET = -1;

// What a transfer gives besides a byte count.
inline constexpr int64_t SOCKET_WOULD_BLOCK = -1;  // nothing waiting, or no room to send
inline constexpr int64_t SOCKET_FAILED = -2;       // the connection failed or was reset

// Starts the system socket library (version 1.1 where the system asks for one); true
// when sockets can be used. Later calls only repeat the first answer.
bool platform_socket_start();

// The first IPv4 address of host (a name or a dotted address) in network byte order in
// *address; false when it has none. With bound_ms > 0 the answer is given up after that
// many milliseconds.
bool platform_resolve_ipv4(const std::string& host, uint32_t bound_ms, uint32_t* address);

// A socket connected to address (network byte order) and port; with bound_ms 0 the
// connect blocks until the system gives up, else for at most bound_ms milliseconds.
// NO_PLATFORM_SOCKET when the connection cannot be made.
PlatformSocket platform_socket_connect(uint32_t address, uint16_t port, uint32_t bound_ms);

// A socket bound to any local address on port and listening with the largest backlog;
// NO_PLATFORM_SOCKET when the port cannot be bound or listened on.
PlatformSocket platform_socket_listen(uint16_t port);

// The next waiting connection of a listening socket, or NO_PLATFORM_SOCKET when none is
// waiting (or the host failed).
PlatformSocket platform_socket_accept(PlatformSocket host);

// Receives up to length bytes: the count (0 once the peer has closed), SOCKET_WOULD_BLOCK
// or SOCKET_FAILED.
int64_t platform_socket_receive(PlatformSocket s, void* buffer, uint64_t length);

// Sends up to length bytes: the count accepted, SOCKET_WOULD_BLOCK or SOCKET_FAILED.
int64_t platform_socket_send(PlatformSocket s, const void* buffer, uint64_t length);

// Waits at most wait_ms milliseconds until s can send; false at the bound or on failure.
bool platform_socket_wait_writable(PlatformSocket s, uint32_t wait_ms);

// The local port s is bound to, or 0 when the system cannot tell.
uint16_t platform_socket_local_port(PlatformSocket s);

// Closes s; NO_PLATFORM_SOCKET is ignored.
void platform_socket_close(PlatformSocket s);

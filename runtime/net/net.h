// TCP/IP connections: clients and hosts opened from a connection name, accepting
// connections, and the host's public address. A connection handle is a negative number
// (-2 for the first row, -3 for the second, ...) that the file statements take wherever a
// file number goes: put sends, the gets take received bytes, length, end-of-file and close
// work on it too. 0 names no connection. Program thread only.
#pragma once

#include <cstdint>

#include "runtime/strings/strings.h"

// Creates the connection, stream-buffer and socket-record lists, empty, and hands the
// connection operations to the file statements (start-up).
void net_lists_init();

// Starts the system socket library once per process.
void net_start();

// A client connected to the port and host of connection_name ("TCP/IP:port:host"), or 0
// when the connection cannot be made; a malformed connection name raises 5.
int32_t open_client(const StrDesc* connection_name);

// A host listening on the port of connection_name ("TCP/IP:port") on every local address,
// or 0 when the port cannot be bound or listened on; a malformed connection name raises 5.
int32_t open_host(const StrDesc* connection_name);

// The handle of a connection waiting at host, or 0 at once when none is waiting; a
// handle that names no host raises 258.
int32_t accept_connection(int32_t host);

// A temporary "TCP/IP:<port>:<address>" for host, with the public address or 127.0.0.1
// when it cannot be found; a handle that names no host raises 52 and gives "".
StrDesc* connection_address(int32_t host);

// A temporary of this machine's address as the public-address endpoint reports it, or ""
// when the endpoint cannot be reached or gives no address within PUBLIC_ADDRESS_BOUND_MS.
StrDesc* public_address();

// The local port the system bound the connection or host to (a host opened on port 0 is
// given a free port), or 0 when the handle names none.
int32_t connection_local_port(int32_t handle);

// The endpoint the public-address query asks: GRAVEWICK_ADDRESS_ENDPOINT when set, as
// "host[:port][/path-prefix]", else the default below. The request is for
// <path-prefix>/ip.php.
inline constexpr const char* PUBLIC_ADDRESS_ENDPOINT_VARIABLE = "GRAVEWICK_ADDRESS_ENDPOINT";
inline constexpr const char* PUBLIC_ADDRESS_DEFAULT_HOST = "api.ipify.org";
inline constexpr uint16_t PUBLIC_ADDRESS_DEFAULT_PORT = 80;
// The whole query, resolution and connection included, ends after this long.
inline constexpr int64_t PUBLIC_ADDRESS_BOUND_MS = 5000;
// The address a host reports when the query finds none.
inline constexpr const char* FALLBACK_ADDRESS = "127.0.0.1";

// A connection's received bytes grow its buffer by doubling from NET_RECEIVE_FIRST_BYTES
// up to NET_RECEIVE_BOUND_BYTES (or up to the size of the variable a get waits for, when
// that is larger). A full buffer receives nothing more until the program takes bytes, so
// the system's flow control holds a sender that the program does not keep up with.
inline constexpr int32_t NET_RECEIVE_FIRST_BYTES = 1024;
inline constexpr int32_t NET_RECEIVE_BOUND_BYTES = 4 * 1024 * 1024;

// A put sends every byte, waiting while the system has no room; it gives up on the rest
// when the connection fails, when the program is being stopped, or when the peer has
// taken nothing for NET_SEND_STALL_MS.
inline constexpr uint32_t NET_SEND_STALL_MS = 10000;

// ---------------------------------------------------------------------------------------
// Connection names
// ---------------------------------------------------------------------------------------

enum class NameKind { CLIENT, HOST };

enum class NameResult {
    OK,
    MALFORMED,  // the wrong number of fields or another protocol word (error 5)
    BAD_PORT,   // a port outside 0 to 65535 (the open fails)
};

struct ConnectionName {
    int32_t port = 0;
    const uint8_t* host = nullptr;  // client only: the host field inside the text
    int32_t host_length = 0;
};

// Reads the length bytes of text as a connection name of kind: fields separated by ':',
// the first "TCP/IP" in any case, the port converted as a number and rounded to the
// nearest integer (halves to even), a client's host last. Raises only what the number
// conversion raises (6 for a radix literal too long for 64 bits).
NameResult parse_connection_name(const uint8_t* text, int32_t length, NameKind kind,
                                 ConnectionName* name);

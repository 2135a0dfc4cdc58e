// Opening clients and hosts, accepting connections, and a host's address.
#include <string>

#include "runtime/core/errors.h"
#include "runtime/net/net.h"
#include "runtime/net/private/net_state.h"
#include "runtime/strings/number_text.h"

namespace {

// Reads the connection name; false after raising 5 for a malformed one, or quietly for a
// port that no open can use.
bool read_connection_name(const StrDesc* connection_name, NameKind kind, ConnectionName* name) {
    // Only MALFORMED raises here. BAD_PORT makes the open fail with no error.
    const NameResult result =
        parse_connection_name(connection_name->text, connection_name->length, kind, name);
    if (result == NameResult::MALFORMED) raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
    // Checking error_pending also fails an OK result when the number conversion raised an error,
    // such as 6, while reading the port.
    return result == NameResult::OK && !error_pending();
}

// Takes rows for a connected stream socket and returns its handle.
int32_t record_stream(PlatformSocket socket, SocketRole role, int32_t port) {
    // The socket row is taken first so the buffer can point at it, giving the chain connection row
    // → stream buffer → socket record. The returned handle is the complement of the connection
    // row.
    const int32_t socket_row = net_state.socket_records.take();
    SocketRecord& record = *net_state.socket_records.find(socket_row);
    record.protocol = PROTOCOL_TCP_IP;
    record.role = role;
    record.socket_handle = socket;
    record.port = port;
    const int32_t buffer_row = net_state.stream_buffers.take();
    StreamBuffer& buffer = *net_state.stream_buffers.find(buffer_row);
    buffer.is_tcp = 1;
    buffer.socket = socket_row;
    const int32_t row = net_state.connections.take();
    ConnectionRow& connection = *net_state.connections.find(row);
    connection.kind = ConnectionKind::STREAM;
    connection.target = buffer_row;
    return handle_of_row(row);
}

}  // namespace

void net_start() {
    if (net_state.started) return;
    net_state.started = platform_socket_start();
}

int32_t open_client(const StrDesc* connection_name) {
    // Every entry point returns at once while an error is pending, so statements after a raised
    // error do nothing.
    if (error_pending()) return 0;
    ConnectionName name;
    if (!read_connection_name(connection_name, NameKind::CLIENT, &name)) return 0;
    // Starts the socket library before resolving. net_start does nothing once the library has
    // started, and tries again on a later call if it failed.
    net_start();
    // The host field is a length-bounded slice of the name, so it is copied into a string. An
    // empty host fails before any resolution is tried.
    const std::string host(reinterpret_cast<const char*>(name.host),
                           static_cast<size_t>(name.host_length));
    uint32_t address = 0;
    if (host.empty() || !platform_resolve_ipv4(host, 0, &address)) return 0;
    const PlatformSocket socket =
        platform_socket_connect(address, static_cast<uint16_t>(name.port), 0);
    if (socket == NO_PLATFORM_SOCKET) return 0;
    return record_stream(socket, SocketRole::CLIENT, name.port);
}

int32_t open_host(const StrDesc* connection_name) {
    if (error_pending()) return 0;
    ConnectionName name;
    if (!read_connection_name(connection_name, NameKind::HOST, &name)) return 0;
    net_start();
    const PlatformSocket socket = platform_socket_listen(static_cast<uint16_t>(name.port));
    if (socket == NO_PLATFORM_SOCKET) return 0;
    // A host has no stream buffer: its connection row points straight at the socket record, with
    // kind HOST.
    const int32_t socket_row = net_state.socket_records.take();
    SocketRecord& record = *net_state.socket_records.find(socket_row);
    record.protocol = PROTOCOL_TCP_IP;
    record.role = SocketRole::HOST;
    record.socket_handle = socket;
    record.port = name.port;
    const int32_t row = net_state.connections.take();
    ConnectionRow& connection = *net_state.connections.find(row);
    connection.kind = ConnectionKind::HOST;
    connection.target = socket_row;
    return handle_of_row(row);
}

int32_t accept_connection(int32_t host) {
    if (error_pending()) return 0;
    // host_of_handle gives null for stream handles as well, so accepting on a client or accepted
    // handle raises 258, just as a bad number does.
    const SocketRecord* record = host_of_handle(host);
    if (record == nullptr) {
        raise_error(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The accepted connection records the host's port as the name gave it, not the peer's port.
    const int32_t port = record->port;
    const PlatformSocket socket = platform_socket_accept(record->socket_handle);
    if (socket == NO_PLATFORM_SOCKET) return 0;
    return record_stream(socket, SocketRole::ACCEPTED, port);
}

StrDesc* connection_address(int32_t host) {
    // An empty temporary is returned even on failure, so the caller always has a string to free.
    if (error_pending()) return string_new(0, TEMPORARY);
    const SocketRecord* record = host_of_handle(host);
    if (record == nullptr || record->protocol != PROTOCOL_TCP_IP) {
        raise_error(ERROR_BAD_FILE_NAME_OR_NUMBER);
        return string_new(0, TEMPORARY);
    }
    // record->port is the port from the name, so a host opened on port 0 reports "TCP/IP:0:..."
    // here. connection_local_port gives the port the system actually bound.
    std::string text = "TCP/IP:" + std::to_string(record->port) + ":";
    StrDesc* address = public_address();
    if (address->length == 0) {
        text += FALLBACK_ADDRESS;
    } else {
        text.append(reinterpret_cast<const char*>(address->text),
                    static_cast<size_t>(address->length));
    }
    string_free(address);
    // The text is copied byte for byte and no terminator is added. The descriptor's length alone
    // marks the end.
    StrDesc* result = string_new(static_cast<uint32_t>(text.size()), TEMPORARY);
    text.copy(reinterpret_cast<char*>(result->text), text.size());
    return result;
}

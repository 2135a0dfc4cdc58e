// The network layer's handle lists, finding what a handle names, closing, and the start-up
// that hands the connection operations to the file statements.
#include "runtime/net/net.h"

#include "runtime/files/connections.h"
#include "runtime/net/private/net_state.h"

// The one networking state, used from the program thread only.
NetState net_state;

namespace {

void close_hook(int32_t handle) {
    close_connection(handle);
}

// Aggregate initialization is positional, so these entries must follow the order of
// ConnectionHooks' fields.
constexpr ConnectionHooks NET_HOOKS = {
    net_get_bytes, net_get_string, net_put_bytes,         net_length,
    net_at_end,    close_hook,     close_all_connections,
};

}  // namespace

// Closes the open connections before the lists are cleared, so no system socket is left without a
// row. started survives the reset because the socket library is started once per process.
void net_lists_init() {
    close_all_connections();
    const bool started = net_state.started;
    net_state = NetState{};
    net_state.started = started;
    set_connection_hooks(&NET_HOOKS);
}

StreamBuffer* stream_of_handle(int32_t handle, SocketRecord** record) {
    const ConnectionRow* row = net_state.connections.find(row_of_handle(handle));
    // A non-negative handle is a file number, not a connection. -1 maps to row 0, which find never
    // returns.
    if (handle >= 0 || row == nullptr || row->kind != ConnectionKind::STREAM) return nullptr;
    StreamBuffer* buffer = net_state.stream_buffers.find(row->target);
    if (buffer == nullptr) return nullptr;
    *record = net_state.socket_records.find(buffer->socket);
    return *record != nullptr ? buffer : nullptr;
}

SocketRecord* host_of_handle(int32_t handle) {
    const ConnectionRow* row = net_state.connections.find(row_of_handle(handle));
    if (handle >= 0 || row == nullptr || row->kind != ConnectionKind::HOST) return nullptr;
    return net_state.socket_records.find(row->target);
}

int32_t connection_local_port(int32_t handle) {
    SocketRecord* record = host_of_handle(handle);
    // When the host lookup fails, the stream lookup is tried. If the handle names neither, record
    // stays null.
    if (record == nullptr) stream_of_handle(handle, &record);
    if (record == nullptr) return 0;
    // This asks the system, so a host opened on port 0 reports the free port it was given, not 0.
    return platform_socket_local_port(record->socket_handle);
}

void close_connection(int32_t handle) {
    if (handle >= 0) return;
    const int32_t row = row_of_handle(handle);
    const ConnectionRow* connection = net_state.connections.find(row);
    if (connection == nullptr) return;
    // For a host, target is already the socket row. For a stream, the socket row is read from the
    // buffer before the buffer is released, because release clears the row.
    int32_t socket_row = connection->target;
    if (connection->kind == ConnectionKind::STREAM) {
        const StreamBuffer* buffer = net_state.stream_buffers.find(connection->target);
        socket_row = buffer != nullptr ? buffer->socket : 0;
        net_state.stream_buffers.release(connection->target);
    }
    if (const SocketRecord* record = net_state.socket_records.find(socket_row)) {
        // Only TCP/IP records hold a system socket to close. The row is freed either way.
        if (record->protocol == PROTOCOL_TCP_IP) platform_socket_close(record->socket_handle);
        net_state.socket_records.release(socket_row);
    }
    // The connection row is released last, after the rows it pointed at.
    net_state.connections.release(row);
}

void close_all_connections() {
    // Releasing a row only adds it to the free list and never shrinks rows, so the count taken
    // here stays valid. Free rows are skipped by close_connection, since find returns null for
    // them.
    const int32_t count = static_cast<int32_t>(net_state.connections.rows.size());
    for (int32_t row = 1; row <= count; ++row)
        close_connection(handle_of_row(row));
}

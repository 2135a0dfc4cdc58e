// The networking state: three handle lists whose rows point at each other by row number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/socket.h"
#include "runtime/strings/strings.h"

// A growable list of rows numbered from 1, handing out the most recently freed row first.
// A row holds its own number while in use and 0 while free.
template <typename Row>
struct HandleList {
    std::vector<Row> rows;            // row r at rows[r - 1]
    std::vector<int32_t> freed_rows;  // the most recently freed last

    int32_t take() {
        int32_t r = 0;
        if (!freed_rows.empty()) {
            r = freed_rows.back();
            freed_rows.pop_back();
        } else {
            rows.emplace_back();
            r = static_cast<int32_t>(rows.size());
        }
        rows[static_cast<size_t>(r - 1)] = Row{};
        rows[static_cast<size_t>(r - 1)].number = r;
        return r;
    }

    void release(int32_t r) {
        if (find(r) == nullptr) return;
        rows[static_cast<size_t>(r - 1)] = Row{};
        freed_rows.push_back(r);
    }

    // The row in use under number r, or null.
    Row* find(int32_t r) {
        if (r < 1 || static_cast<size_t>(r) > rows.size()) return nullptr;
        Row& row = rows[static_cast<size_t>(r - 1)];
        return row.number == r ? &row : nullptr;
    }
};

enum class ConnectionKind : uint8_t { FREE = 0, STREAM = 1, HOST = 2 };

// What a handle names: a stream connection's StreamBuffer row, or a host's SocketRecord row.
struct ConnectionRow {
    int32_t number = 0;
    ConnectionKind kind = ConnectionKind::FREE;
    int32_t target = 0;
};

// Received bytes not yet taken: data[first] up to data[first + length]. The taken bytes
// before first are dropped when the end of data is reached, which keeps a run of small
// gets from moving the whole buffer each time.
struct StreamBuffer {
    int32_t number = 0;
    std::vector<uint8_t> data;  // its size is the capacity; empty until the first receive
    int32_t first = 0;
    int32_t length = 0;
    uint8_t short_read = 0;  // the last fixed-size get found fewer bytes than it needed
    uint8_t is_tcp = 1;
    int32_t socket = 0;  // its SocketRecord row
};

enum class SocketRole : uint8_t { CLIENT = 1, HOST = 2, ACCEPTED = 3 };
inline constexpr uint8_t PROTOCOL_TCP_IP = 1;

struct SocketRecord {
    int32_t number = 0;
    uint8_t protocol = PROTOCOL_TCP_IP;
    SocketRole role = SocketRole::CLIENT;
    PlatformSocket socket_handle = NO_PLATFORM_SOCKET;
    int32_t port = 0;  // as the connection name gave it
};

struct NetState {
    HandleList<ConnectionRow> connections;
    HandleList<StreamBuffer> stream_buffers;
    HandleList<SocketRecord> socket_records;
    bool started = false;
};

extern NetState net_state;

// A handle is the complement of its connection row: row 1 is -2.
inline int32_t handle_of_row(int32_t row) {
    return ~row;
}
inline int32_t row_of_handle(int32_t handle) {
    return ~handle;
}

// The stream connection a handle names, with its socket record, or null.
StreamBuffer* stream_of_handle(int32_t handle, SocketRecord** record);

// The host a handle names, or null.
SocketRecord* host_of_handle(int32_t handle);

// Closes the socket and frees every row of the connection the handle names.
void close_connection(int32_t handle);

// Closes every connection and host.
void close_all_connections();

// Receives what is waiting into the buffer, growing it up to the bound (or up to wanted
// bytes, when more).
void receive_waiting(StreamBuffer& buffer, PlatformSocket socket, int64_t wanted);

// The file statements' connection operations.
void net_get_bytes(int32_t handle, void* variable, uint64_t length);
void net_get_string(int32_t handle, StrDesc* variable);
void net_put_bytes(int32_t handle, const void* bytes, uint64_t length);
int64_t net_length(int32_t handle);
int32_t net_at_end(int32_t handle);

// The first run of digits and points in reply that holds exactly three points and is
// followed by another character, or "" when there is none.
std::string find_dotted_address(const std::string& reply);

// Receiving into a connection's buffer, and the file statements on connections: the
// fixed-size and variable-length gets, put, length and end-of-file.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/net/net.h"
#include "runtime/net/private/net_state.h"

namespace {

// A put that has to wait looks this often whether the program is being stopped.
constexpr uint32_t SEND_WAIT_SLICE_MS = 50;
// The largest fixed-size get: the buffer's counts stay well inside 32 bits.
constexpr int64_t GET_MAX_BYTES = int64_t{1} << 30;

bool stopping() {
    return exit_in_progress.load(std::memory_order_acquire) != 0 ||
           stop_requested.load(std::memory_order_acquire) != 0;
}

// The stream connection a statement names; null after raising 52 when it names none.
StreamBuffer* stream_or_raise(int32_t handle, SocketRecord** record) {
    StreamBuffer* buffer = stream_of_handle(handle, record);
    if (buffer == nullptr) raise_error(ERROR_BAD_FILE_NAME_OR_NUMBER);
    return buffer;
}

// The size a buffer may grow to while a get waits for wanted bytes.
int64_t growth_bound(int64_t wanted) {
    int64_t bound = NET_RECEIVE_BOUND_BYTES;
    while (bound < wanted && bound <= INT32_MAX / 2)
        bound *= 2;
    return bound;
}

void take_front(StreamBuffer& buffer, int32_t count) {
    buffer.first += count;
    buffer.length -= count;
    if (buffer.length == 0) buffer.first = 0;
}

}  // namespace

void receive_waiting(StreamBuffer& buffer, PlatformSocket socket, int64_t wanted) {
    if (buffer.data.empty()) buffer.data.resize(NET_RECEIVE_FIRST_BYTES);
    const int64_t bound = growth_bound(wanted);
    for (;;) {
        int64_t capacity = static_cast<int64_t>(buffer.data.size());
        if (buffer.first + buffer.length == capacity) {
            if (buffer.first > 0) {
                std::memmove(buffer.data.data(), buffer.data.data() + buffer.first,
                             static_cast<size_t>(buffer.length));
                buffer.first = 0;
            } else if (capacity < bound) {
                buffer.data.resize(static_cast<size_t>(capacity * 2));
                capacity *= 2;
            } else {
                // Full: the sender waits until the program takes bytes.
                return;
            }
        }
        const int64_t free_bytes = capacity - buffer.first - buffer.length;
        const int64_t received =
            platform_socket_receive(socket, buffer.data.data() + buffer.first + buffer.length,
                                    static_cast<uint64_t>(free_bytes));
        // Nothing waiting, the peer gone or the connection failed: the program sees only
        // the bytes that arrived.
        if (received <= 0) return;
        buffer.length += static_cast<int32_t>(received);
        if (received < free_bytes) return;
    }
}

void net_get_bytes(int32_t handle, void* variable, uint64_t length) {
    if (error_pending()) return;
    SocketRecord* record = nullptr;
    StreamBuffer* buffer = stream_or_raise(handle, &record);
    if (buffer == nullptr) return;
    if (length > static_cast<uint64_t>(GET_MAX_BYTES)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    receive_waiting(*buffer, record->socket_handle, static_cast<int64_t>(length));
    if (static_cast<uint64_t>(buffer->length) < length) {
        buffer->short_read = 1;
        return;
    }
    if (length > 0) std::memcpy(variable, buffer->data.data() + buffer->first, length);
    take_front(*buffer, static_cast<int32_t>(length));
    buffer->short_read = 0;
}

void net_get_string(int32_t handle, StrDesc* variable) {
    if (error_pending()) return;
    SocketRecord* record = nullptr;
    StreamBuffer* buffer = stream_or_raise(handle, &record);
    if (buffer == nullptr) return;
    receive_waiting(*buffer, record->socket_handle, 0);
    const int32_t count = buffer->length;
    StrDesc* text = string_new(static_cast<uint32_t>(count), TEMPORARY);
    if (count > 0) std::memcpy(text->text, buffer->data.data() + buffer->first, count);
    take_front(*buffer, count);
    buffer->short_read = 0;
    string_assign(variable, text);
}

void net_put_bytes(int32_t handle, const void* bytes, uint64_t length) {
    if (error_pending()) return;
    SocketRecord* record = nullptr;
    if (stream_or_raise(handle, &record) == nullptr) return;
    const uint8_t* next = static_cast<const uint8_t*>(bytes);
    uint64_t left = length;
    auto last_progress = std::chrono::steady_clock::now();
    while (left > 0) {
        const int64_t sent = platform_socket_send(record->socket_handle, next, left);
        if (sent == SOCKET_FAILED) return;
        if (sent > 0) {
            next += sent;
            left -= static_cast<uint64_t>(sent);
            last_progress = std::chrono::steady_clock::now();
            continue;
        }
        // The system holds as much as it will: wait for the peer to take some, but not for
        // a peer that has stopped reading, nor past the program's end.
        if (stopping() || std::chrono::steady_clock::now() - last_progress >
                              std::chrono::milliseconds(NET_SEND_STALL_MS)) {
            return;
        }
        platform_socket_wait_writable(record->socket_handle, SEND_WAIT_SLICE_MS);
    }
}

int64_t net_length(int32_t handle) {
    if (error_pending()) return 0;
    SocketRecord* record = nullptr;
    StreamBuffer* buffer = stream_or_raise(handle, &record);
    if (buffer == nullptr) return 0;
    receive_waiting(*buffer, record->socket_handle, 0);
    return buffer->length;
}

int32_t net_at_end(int32_t handle) {
    if (error_pending()) return 0;
    SocketRecord* record = nullptr;
    const StreamBuffer* buffer = stream_or_raise(handle, &record);
    if (buffer == nullptr) return 0;
    return buffer->short_read ? -1 : 0;
}

/*
 * Implements NetTest's helpers. Setup brings up the file layer and network lists on top of the
 * string fixture, and teardown closes every connection. The wait helpers poll the runtime's calls
 * every millisecond until a result arrives, an error is pending or GIVE_UP passes.
 */
#include "tests/net/net_fixture.h"

#include <chrono>
#include <thread>

#include "runtime/files/files.h"

namespace {

// Loopback delivers in microseconds; this only keeps a broken test from hanging.
constexpr auto GIVE_UP = std::chrono::seconds(20);

}  // namespace

void NetTest::SetUp() {
    StringsTest::SetUp();
    file_layer_init();
    net_lists_init();
}

void NetTest::TearDown() {
    // The error is cleared first because statements return at once while one is pending, so the
    // close-all below would otherwise leave connections open.
    error_state_reset();
    close_file(0, OMITTED);
    free_temporaries(mark, 0);
    StringsTest::TearDown();
}

int32_t NetTest::open_test_host(int32_t* port) {
    const int32_t host = open_host(literal("TCP/IP:0"));
    // Connection handles are negative, so a value not below zero means the open failed.
    EXPECT_LT(host, 0) << "no host could be opened";
    *port = connection_local_port(host);
    return host;
}

int32_t NetTest::open_loopback_client(int32_t port) {
    const std::string name = "TCP/IP:" + std::to_string(port) + ":127.0.0.1";
    return open_client(temporary(name));
}

int32_t NetTest::accept_waiting(int32_t host) {
    const auto deadline = std::chrono::steady_clock::now() + GIVE_UP;
    while (std::chrono::steady_clock::now() < deadline) {
        const int32_t connection = accept_connection(host);
        // A pending error ends the wait at once and returns whatever the call gave.
        if (connection != 0 || error_pending()) return connection;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

int64_t NetTest::wait_for_bytes(int32_t connection, int64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + GIVE_UP;
    int64_t length = lof_function(connection);
    while (length < count && !error_pending() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        length = lof_function(connection);
    }
    return length;
}

void NetTest::put(int32_t connection, const std::string& bytes) {
    put_string_to_file(connection, 0, temporary(bytes), OMITTED);
}

std::string NetTest::get_string(int32_t connection) {
    StrDesc* v = variable();
    get_string_from_file(connection, 0, v, OMITTED);
    const std::string bytes = text(v);
    string_free(v);
    return bytes;
}

ErrorCode NetTest::take_error() {
    const ErrorCode error = pending_error;
    error_state_reset();
    return error;
}

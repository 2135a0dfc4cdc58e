// The public-address query: a plain HTTP request to a web endpoint whose reply names the
// caller's address somewhere in its text.
#include <algorithm>
#include <chrono>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/net/net.h"
#include "runtime/net/private/net_state.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"

namespace {

// The wait before each round of reading the reply.
constexpr int32_t REPLY_POLL_MS = 100;
// More reply than any address page sends; a peer that sends without end is cut off here.
constexpr size_t REPLY_BOUND_BYTES = 65536;

struct Endpoint {
    std::string host;
    uint16_t port = PUBLIC_ADDRESS_DEFAULT_PORT;
    std::string path_prefix;
};

// "host[:port][/path-prefix]"; a port that is not a number from 1 to 65535 keeps the
// default.
Endpoint endpoint_from(const std::string& text) {
    // Splits at the first '/'. The prefix keeps its leading slash and loses any trailing ones, so
    // "h:8080/a/" gives host "h", port 8080 and prefix "/a".
    Endpoint endpoint;
    const size_t slash = text.find('/');
    std::string authority = text.substr(0, slash);
    if (slash != std::string::npos) endpoint.path_prefix = text.substr(slash);
    while (!endpoint.path_prefix.empty() && endpoint.path_prefix.back() == '/')
        endpoint.path_prefix.pop_back();
    // Once a colon is found, the host is cut at it even when the digits after it are refused, so
    // "h:x" gives host "h" with port 80.
    const size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        authority.resize(colon);
        int32_t port = 0;
        // At most five digits keeps the sum far inside int32_t. "0" and "70000" fail the range
        // test and keep the default.
        bool valid = !digits.empty() && digits.size() <= 5;
        for (const char c : digits) {
            valid = valid && c >= '0' && c <= '9';
            if (valid) port = port * 10 + (c - '0');
        }
        if (valid && port >= 1 && port <= 65535) endpoint.port = static_cast<uint16_t>(port);
    }
    endpoint.host = authority;
    return endpoint;
}

Endpoint configured_endpoint() {
    const std::string text = platform_environment_value(PUBLIC_ADDRESS_ENDPOINT_VARIABLE);
    // An unset or empty variable gives the default host, port 80 and no prefix.
    if (text.empty()) return endpoint_from(PUBLIC_ADDRESS_DEFAULT_HOST);
    return endpoint_from(text);
}

std::string request_for(const Endpoint& endpoint) {
    std::string host = endpoint.host;
    // The Host header carries the port only when it is not 80, giving for example "GET /a/ip.php
    // HTTP/1.1\r\nHost: h:8080\r\n\r\n".
    if (endpoint.port != PUBLIC_ADDRESS_DEFAULT_PORT) host += ":" + std::to_string(endpoint.port);
    return "GET " + endpoint.path_prefix + "/ip.php HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string find_dotted_address(const std::string& reply) {
    size_t start = std::string::npos;
    int32_t points = 0;
    for (size_t i = 0; i < reply.size(); ++i) {
        const char c = reply[i];
        if (start == std::string::npos) {
            if (is_digit(c)) {
                start = i;
                points = 0;
            }
            continue;
        }
        if (is_digit(c)) continue;
        if (c == '.') {
            ++points;
            continue;
        }
        if (points == 3) return reply.substr(start, i - start);
        start = std::string::npos;
    }
    return {};
}

StrDesc* public_address() {
    // While an error is pending, no query is made and "" is returned.
    if (error_pending()) return string_new(0, TEMPORARY);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(PUBLIC_ADDRESS_BOUND_MS);
    // Each step is given only the time left before the deadline, and never less than 1 ms.
    const auto left_ms = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<uint32_t>(std::max<int64_t>(left.count(), 1));
    };
    std::string address;
    net_start();
    const Endpoint endpoint = configured_endpoint();
    uint32_t ip = 0;
    // The deadline is checked again after resolution, so a slow lookup cannot start a connection
    // past the bound.
    if (!endpoint.host.empty() && platform_resolve_ipv4(endpoint.host, left_ms(), &ip) &&
        std::chrono::steady_clock::now() < deadline) {
        const PlatformSocket socket = platform_socket_connect(ip, endpoint.port, left_ms());
        if (socket != NO_PLATFORM_SOCKET) {
            const std::string request = request_for(endpoint);
            // The send result is not checked. A request that never leaves simply brings no reply,
            // and the deadline ends the wait.
            platform_socket_send(socket, request.data(), request.size());
            std::string reply;
            char chunk[4096];
            bool ended = false;
            // An endpoint that has closed without an address will not send one later.
            while (address.empty() && !ended && std::chrono::steady_clock::now() < deadline) {
                platform_sleep_ms(REPLY_POLL_MS);
                // Drains what is waiting this round. It stops when a receive gives nothing or once
                // the reply reaches its bound; one 4096-byte chunk can carry the reply past
                // REPLY_BOUND_BYTES.
                for (;;) {
                    const int64_t n = platform_socket_receive(socket, chunk, sizeof(chunk));
                    // Only 0 or SOCKET_FAILED end the wait. Any other non-positive result keeps
                    // the polling going.
                    ended = n == 0 || n == SOCKET_FAILED;
                    if (n <= 0 || reply.size() >= REPLY_BOUND_BYTES) break;
                    reply.append(chunk, static_cast<size_t>(n));
                }
                // The whole reply is searched again each round, so an address whose following
                // character arrives in a later round is still found.
                address = find_dotted_address(reply);
            }
            platform_socket_close(socket);
        }
    }
    // The result is a temporary copy of the address, which is empty when the query found nothing.
    StrDesc* result = string_new(static_cast<uint32_t>(address.size()), TEMPORARY);
    address.copy(reinterpret_cast<char*>(result->text), address.size());
    return result;
}

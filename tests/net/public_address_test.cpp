// The public-address query against a small web server on the loopback address that each
// test starts: an address in the reply, a server that never answers, and none at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/net/private/net_state.h"
#include "tests/net/net_fixture.h"

namespace {

// A one-request web server on the loopback address: it reads the request up to its empty
// line, then sends its reply and closes, or, when silent, holds the connection without a
// word until it is stopped.
class AddressServer {
public:
    AddressServer(std::string reply, bool silent) : reply_(std::move(reply)), silent_(silent) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(listener_, 1);
        socklen_t size = sizeof(a);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~AddressServer() {
        stop_.store(true);
        thread_.join();
        close(listener_);
    }
    int32_t port() const { return port_; }
    // The request as it arrived (complete once the query has returned).
    std::string request() {
        while (!request_done_.load())
            usleep(1000);
        return request_;
    }

private:
    bool wait_readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_.load()) {
            if (poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }
    void serve() {
        if (!wait_readable(listener_)) return;
        const int connection = accept(listener_, nullptr, nullptr);
        char chunk[512];
        while (request_.find("\r\n\r\n") == std::string::npos && wait_readable(connection)) {
            const ssize_t n = recv(connection, chunk, sizeof(chunk), 0);
            if (n <= 0) break;
            request_.append(chunk, static_cast<size_t>(n));
        }
        request_done_.store(true);
        if (!silent_) {
            send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            close(connection);
            return;
        }
        while (!stop_.load())
            usleep(1000);
        close(connection);
    }

    std::string reply_;
    bool silent_;
    int listener_ = -1;
    int32_t port_ = 0;
    std::string request_;
    std::atomic<bool> request_done_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class PublicAddress : public NetTest {
protected:
    void TearDown() override {
        unsetenv(PUBLIC_ADDRESS_ENDPOINT_VARIABLE);
        NetTest::TearDown();
    }
    static void point_at(const std::string& endpoint) {
        setenv(PUBLIC_ADDRESS_ENDPOINT_VARIABLE, endpoint.c_str(), 1);
    }
    // connection_address of a host on a port the system chose, reopened under that number
    // so that the text shows it.
    std::string host_address(int32_t* port) {
        const int32_t first = open_test_host(port);
        close_file(first, GIVEN);
        const int32_t host = open_host(temporary("TCP/IP:" + std::to_string(*port)));
        EXPECT_NE(host, 0);
        return text(connection_address(host));
    }
};

constexpr char REPLY[] =
    "HTTP/1.1 200 OK\r\nDate: Sun, 13 Dec 2026 18:00:00 GMT\r\nContent-Length: 12\r\n"
    "Content-Type: text/plain; version=1.1\r\n\r\n203.0.113.9\n";

TEST_F(PublicAddress, TheAddressComesFromTheReplyOfTheEndpoint) {
    AddressServer server(REPLY, false);
    point_at("127.0.0.1:" + std::to_string(server.port()) + "/probe/");
    EXPECT_EQ(text(public_address()), "203.0.113.9");
    EXPECT_EQ(server.request(), "GET /probe/ip.php HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(server.port()) + "\r\n\r\n");
}

TEST_F(PublicAddress, AHostReportsItsPortAndTheAddressFromTheEndpoint) {
    AddressServer server(REPLY, false);
    point_at("localhost:" + std::to_string(server.port()));
    int32_t port = 0;
    const std::string address = host_address(&port);
    EXPECT_EQ(address, "TCP/IP:" + std::to_string(port) + ":203.0.113.9");
    EXPECT_EQ(server.request(), "GET /ip.php HTTP/1.1\r\nHost: localhost:" +
                                    std::to_string(server.port()) + "\r\n\r\n");
}

TEST_F(PublicAddress, AnEndpointThatNeverAnswersGivesTheLoopbackAddressAfterItsBound) {
    AddressServer server("", true);
    point_at("127.0.0.1:" + std::to_string(server.port()));
    int32_t port = 0;
    const std::string address = host_address(&port);
    EXPECT_EQ(address, "TCP/IP:" + std::to_string(port) + ":127.0.0.1");
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(PublicAddress, AnEndpointNobodyListensOnGivesTheEmptyText) {
    int32_t port = 0;
    close_file(open_test_host(&port), GIVEN);
    point_at("127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(text(public_address()), "");
    // A reply without an address, from an endpoint that closes at once.
    AddressServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false);
    point_at("127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(text(public_address()), "");
}

TEST(DottedAddress, TheFirstRunWithExactlyThreePointsEndedByAnotherCharacterCounts) {
    struct Case {
        const char* reply;
        const char* address;
    };
    // clang-format off
    const Case cases[] = {
        //  reply                                     address
        {"HTTP/1.1 200 OK\r\n\r\n10.1.2.3\n",         "10.1.2.3"},
        {"1.2.3.4.5 6.7.8.9 ",                        "6.7.8.9"},
        {"version 1.1.1 then 192.168.0.1",            ""},
        {"a1.2.3.4b",                                 "1.2.3.4"},
        {"1..2.3x",                                   "1..2.3"},
        {"",                                          ""},
        {"no digits at all",                          ""},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(find_dotted_address(c.reply), c.address) << c.reply;
}

}  // namespace

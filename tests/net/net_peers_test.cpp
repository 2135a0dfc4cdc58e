// Connections under load and against peers that misbehave: many clients exchanging random
// payloads, a peer that closes or resets in the middle, one byte at a time, and one that
// sends without end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/net_fixture.h"

namespace {

// A peer of the runtime's host made with the system's sockets, so that it can do what the
// statements never do: reset, stop reading, or send while nobody takes the bytes.
class BarePeer {
public:
    explicit BarePeer(int32_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~BarePeer() { close_now(); }
    bool connected() const { return connected_; }
    // Sends what the system takes without waiting; the count.
    int64_t send_some(const std::string& bytes) {
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return n < 0 ? 0 : n;
    }
    void send_all(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    // Closes with a reset instead of an orderly end.
    void reset() {
        linger hard{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        close_now();
    }
    void close_now() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string random_bytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

class Peers : public NetTest {
protected:
    // Takes exactly size bytes from connection with fixed-size gets, asking until they
    // have all arrived; "" when the connection fails first.
    std::string take_exactly(int32_t connection, size_t size) {
        std::string bytes(size, '\0');
        if (wait_for_bytes(connection, static_cast<int64_t>(size)) < static_cast<int64_t>(size))
            return "";
        get_from_file(connection, 0, bytes.data(), size, OMITTED);
        EXPECT_EQ(eof_function(connection), 0);
        return bytes;
    }
};

TEST_F(Peers, AHostAndManyClientsExchangeRandomPayloadsByteForByte) {
    constexpr int32_t CLIENTS = 8;
    constexpr int32_t ROUNDS = 12;
    std::mt19937 random(27);
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    std::vector<int32_t> clients;
    std::vector<int32_t> accepted;
    for (int32_t n = 0; n < CLIENTS; ++n) {
        clients.push_back(open_loopback_client(port));
        accepted.push_back(accept_waiting(host));
        ASSERT_NE(clients.back(), 0);
        ASSERT_NE(accepted.back(), 0);
    }
    for (int32_t round = 0; round < ROUNDS; ++round) {
        for (int32_t n = 0; n < CLIENTS; ++n) {
            const size_t size = 1 + random() % 65536;
            const std::string payload = random_bytes(random, size);
            put(clients[n], payload);
            const std::string arrived = take_exactly(accepted[n], size);
            ASSERT_TRUE(arrived == payload) << "client " << n << " round " << round;
            // The host answers with the payload reversed.
            const std::string answer(payload.rbegin(), payload.rend());
            put(accepted[n], answer);
            ASSERT_TRUE(take_exactly(clients[n], size) == answer)
                << "client " << n << " round " << round;
            free_temporaries(mark, 0);
        }
    }
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(Peers, APeerClosingInTheMiddleLeavesWhatArrivedAndAShortRead) {
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    for (const bool reset : {false, true}) {
        BarePeer peer(port);
        ASSERT_TRUE(peer.connected());
        const int32_t connection = accept_waiting(host);
        ASSERT_NE(connection, 0);
        peer.send_all(std::string(1000, 'p'));
        ASSERT_EQ(wait_for_bytes(connection, 1000), 1000);
        if (reset) {
            peer.reset();
        } else {
            peer.close_now();
        }
        // The rest of a 2000-byte record never comes.
        std::string record(2000, '\0');
        for (int32_t attempt = 0; attempt < 50; ++attempt) {
            get_from_file(connection, 0, record.data(), record.size(), OMITTED);
            EXPECT_EQ(eof_function(connection), -1);
        }
        EXPECT_EQ(lof_function(connection), 1000);
        EXPECT_EQ(get_string(connection), std::string(1000, 'p'));
        // Writing to the peer that has gone fails quietly, without a broken-pipe signal.
        for (int32_t attempt = 0; attempt < 20; ++attempt)
            put(connection, std::string(4096, 'x'));
        EXPECT_EQ(get_string(connection), "");
        close_file(connection, GIVEN);
        EXPECT_EQ(take_error(), 0u) << (reset ? "reset" : "closed");
    }
}

TEST_F(Peers, APutToAPeerThatStopsReadingAndLeavesReturns) {
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    BarePeer peer(port);
    ASSERT_TRUE(peer.connected());
    const int32_t connection = accept_waiting(host);
    ASSERT_NE(connection, 0);
    // More than both sides' system buffers hold: the put waits for the peer, which resets
    // the connection instead of reading.
    std::thread leaving([&peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peer.reset();
    });
    put(connection, std::string(64u << 20, 'w'));
    leaving.join();
    put(connection, "after the peer left");
    EXPECT_EQ(get_string(connection), "");
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(Peers, BytesArrivingOneAtATimeComeOutWhole) {
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    BarePeer peer(port);
    ASSERT_TRUE(peer.connected());
    const int32_t connection = accept_waiting(host);
    const std::string message = "one byte at a time, and still a whole message";
    std::string arrived;
    for (const char c : message) {
        peer.send_all(std::string(1, c));
        wait_for_bytes(connection, 1);
        arrived += get_string(connection);
    }
    EXPECT_EQ(arrived, message);
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(Peers, APeerSendingWithoutEndFillsTheBufferOnlyUpToItsBound) {
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    BarePeer peer(port);
    ASSERT_TRUE(peer.connected());
    const int32_t connection = accept_waiting(host);
    const std::string chunk(65536, 'f');
    int64_t sent = 0;
    // Sends and receives until neither moves: the buffer is full and the system's flow
    // control holds the peer.
    int32_t still_rounds = 0;
    int64_t last_length = -1;
    while (still_rounds < 20) {
        const int64_t n = peer.send_some(chunk);
        sent += n;
        const int64_t length = lof_function(connection);
        still_rounds = n == 0 && length == last_length ? still_rounds + 1 : 0;
        last_length = length;
        if (n == 0) usleep(1000);
    }
    EXPECT_EQ(last_length, NET_RECEIVE_BOUND_BYTES);
    EXPECT_GT(sent, NET_RECEIVE_BOUND_BYTES);
    // Taking the bytes lets the rest in.
    int64_t taken = 0;
    int32_t idle_rounds = 0;
    while (taken < sent && idle_rounds < 20000) {
        const std::string part = get_string(connection);
        ASSERT_TRUE(part.find_first_not_of('f') == std::string::npos);
        taken += static_cast<int64_t>(part.size());
        idle_rounds = part.empty() ? idle_rounds + 1 : 0;
        if (part.empty()) usleep(1000);
        free_temporaries(mark, 0);
    }
    EXPECT_EQ(taken, sent);
    EXPECT_EQ(take_error(), 0u);
}

}  // namespace

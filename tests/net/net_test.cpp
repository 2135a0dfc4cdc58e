// Connections on the loopback address through the file statements: handles, connection names,
// accepting, the gets, put, length, end-of-file and closing.
#include <cstring>
#include <string>

#include "runtime/net/net.h"
#include "tests/net/net_fixture.h"

namespace {

// Adds one helper that builds a connected host, client and accepted trio. A failed client or
// accept is reported through EXPECT rather than stopping the test.
class Connections : public NetTest {
protected:
    LoopbackPair open_pair() {
        LoopbackPair pair;
        int32_t port = 0;
        pair.host = open_test_host(&port);
        pair.client = open_loopback_client(port);
        pair.accepted = accept_waiting(pair.host);
        EXPECT_NE(pair.client, 0);
        EXPECT_NE(pair.accepted, 0);
        return pair;
    }
};

// Handles are table rows counted from -2 downward: the host takes -2, the two clients -3 and -4,
// and the accepted connection -5.
TEST_F(Connections, HandlesCountDownFromMinusTwoAndReuseTheLastFreedRow) {
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    EXPECT_EQ(host, -2);
    EXPECT_EQ(open_loopback_client(port), -3);
    EXPECT_EQ(open_loopback_client(port), -4);
    EXPECT_EQ(accept_waiting(host), -5);
    // Freeing -3 and then -4 stacks the rows, so -4 comes back first, then -3, and only after that
    // is a new row -6 made.
    close_file(-3, GIVEN);
    close_file(-4, GIVEN);
    // The row freed last comes back first.
    EXPECT_EQ(open_loopback_client(port), -4);
    EXPECT_EQ(open_loopback_client(port), -3);
    EXPECT_EQ(open_loopback_client(port), -6);
    EXPECT_EQ(take_error(), 0u);
}

// Every case must give handle 0. The error column separates malformed names, which raise
// ERROR_ILLEGAL_FUNCTION_CALL, from well-shaped names with an out-of-range port, which fail
// quietly. Client names need protocol, port and address, while host names take only protocol and
// port. An extra part, a missing port or a leading space is therefore malformed, but the protocol
// word matches regardless of case.
TEST_F(Connections, ConnectionNamesWithTheWrongShapeRaiseFive) {
    struct Case {
        const char* name;
        bool client;
        ErrorCode error;
    };
    // clang-format off
    const Case cases[] = {
        //  connection name               client  error
        {"TCP/IP:1",                      true,   ERROR_ILLEGAL_FUNCTION_CALL},
        {"TCP/IP:1:127.0.0.1:2",          true,   ERROR_ILLEGAL_FUNCTION_CALL},
        {"UDP/IP:1:127.0.0.1",            true,   ERROR_ILLEGAL_FUNCTION_CALL},
        {"TCP:1:127.0.0.1",               true,   ERROR_ILLEGAL_FUNCTION_CALL},
        {"",                              true,   ERROR_ILLEGAL_FUNCTION_CALL},
        {"TCP/IP:0:127.0.0.1",            false,  ERROR_ILLEGAL_FUNCTION_CALL},
        {"TCP/IP",                        false,  ERROR_ILLEGAL_FUNCTION_CALL},
        {" TCP/IP:0",                     false,  ERROR_ILLEGAL_FUNCTION_CALL},
        // A port no system can use makes the open fail without an error.
        {"TCP/IP:65536:127.0.0.1",        true,   0},
        {"tcp/ip:-1",                     false,  0},
        {"Tcp/Ip:70000",                  false,  0},
    };
    // clang-format on
    for (const Case& c : cases) {
        const int32_t handle = c.client ? open_client(literal(c.name)) : open_host(literal(c.name));
        EXPECT_EQ(handle, 0) << c.name;
        EXPECT_EQ(take_error(), c.error) << c.name;
    }
}

// 80.5 and 81.5 round to the even 80 and 82, and spaces inside the number are dropped. &H50 is
// hexadecimal 80, 1E3 is 1000, and text that is no number gives port 0. 65535.5 rounds to 65536
// and -0.6 to -1, both outside the port range, while 65535.4 stays valid even with an empty
// address.
TEST_F(Connections, ThePortIsANumberTextRoundedHalfToEven) {
    struct Case {
        const char* name;
        NameResult result;
        int32_t port;
        const char* host;
    };
    // clang-format off
    const Case cases[] = {
        //  connection name               result                port   host
        {"TCP/IP:80:localhost",           NameResult::OK,        80,   "localhost"},
        {"tcp/ip:80.5:a",                 NameResult::OK,        80,   "a"},
        {"TCP/ip:81.5:a",                 NameResult::OK,        82,   "a"},
        {"TCP/IP: 8 0 :a",                NameResult::OK,        80,   "a"},
        {"TCP/IP:&H50:a",                 NameResult::OK,        80,   "a"},
        {"TCP/IP:1E3:a",                  NameResult::OK,      1000,   "a"},
        {"TCP/IP:port:a",                 NameResult::OK,         0,   "a"},
        {"TCP/IP:65535.4:",               NameResult::OK,     65535,   ""},
        {"TCP/IP:65535.5:a",              NameResult::BAD_PORT,   0,   ""},
        {"TCP/IP:-0.6:a",                 NameResult::BAD_PORT,   0,   ""},
        {"TCP/IP:80",                     NameResult::MALFORMED,  0,   ""},
        {"TCP/IP/:80:a",                  NameResult::MALFORMED,  0,   ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        ConnectionName name;
        const auto* text = reinterpret_cast<const uint8_t*>(c.name);
        // The text is parsed as a client name, so the two-part TCP/IP:80 is MALFORMED here, though
        // open_host accepts that shape.
        const NameResult result = parse_connection_name(
            text, static_cast<int32_t>(std::strlen(c.name)), NameKind::CLIENT, &name);
        EXPECT_EQ(result, c.result) << c.name;
        if (result != NameResult::OK) continue;
        EXPECT_EQ(name.port, c.port) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.host), name.host_length), c.host)
            << c.name;
    }
}

// A refused connect and an address that cannot be resolved both give handle 0 without raising an
// error.
TEST_F(Connections, AClientOfAPortNobodyListensOnGivesZero) {
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    close_file(host, GIVEN);
    EXPECT_EQ(open_loopback_client(port), 0);
    EXPECT_EQ(open_client(literal("TCP/IP:80:no-such-host.invalid")), 0);
    EXPECT_EQ(take_error(), 0u);
}

// A fixed-size get is all or nothing. With 3 of 4 bytes buffered it leaves value untouched, sets
// end-of-file to -1 and consumes nothing, so LOF still reports 3. Once the fourth byte arrives,
// the same get takes all four and empties the buffer.
TEST_F(Connections, AFourByteGetWaitsUntilItsFourthByteArrives) {
    const LoopbackPair pair = open_pair();
    put(pair.client, "abc");
    ASSERT_EQ(wait_for_bytes(pair.accepted, 3), 3);
    char value[4] = {'w', 'x', 'y', 'z'};
    get_from_file(pair.accepted, 0, value, sizeof(value), OMITTED);
    EXPECT_EQ(std::string(value, 4), "wxyz");
    EXPECT_EQ(eof_function(pair.accepted), -1);
    EXPECT_EQ(lof_function(pair.accepted), 3);
    put(pair.client, "d");
    ASSERT_EQ(wait_for_bytes(pair.accepted, 4), 4);
    get_from_file(pair.accepted, 0, value, sizeof(value), OMITTED);
    EXPECT_EQ(std::string(value, 4), "abcd");
    EXPECT_EQ(eof_function(pair.accepted), 0);
    EXPECT_EQ(lof_function(pair.accepted), 0);
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(Connections, AStringGetTakesEverythingBufferedAndNothingGivesEmpty) {
    const LoopbackPair pair = open_pair();
    EXPECT_EQ(get_string(pair.accepted), "");
    put(pair.client, "hello, ");
    put(pair.client, "host");
    // The two puts arrive as one stream of 11 bytes, so after a one-byte get the string get takes
    // the remaining 10.
    ASSERT_EQ(wait_for_bytes(pair.accepted, 11), 11);
    char first = 0;
    get_from_file(pair.accepted, 0, &first, 1, OMITTED);
    EXPECT_EQ(first, 'h');
    EXPECT_EQ(get_string(pair.accepted), "ello, host");
    EXPECT_EQ(lof_function(pair.accepted), 0);
    EXPECT_EQ(get_string(pair.accepted), "");
    // Replies travel the other way as well.
    put(pair.accepted, "hi");
    ASSERT_EQ(wait_for_bytes(pair.client, 2), 2);
    EXPECT_EQ(get_string(pair.client), "hi");
    EXPECT_EQ(take_error(), 0u);
}

// A fixed-length string of 3 acts as a 3-byte record. The first get takes 123. The second finds
// only 2 bytes, leaves the cells as they were and sets end-of-file to -1, and a variable-length
// get then still takes 45.
TEST_F(Connections, AFixedLengthStringTakesExactlyItsLength) {
    const LoopbackPair pair = open_pair();
    put(pair.client, "12345");
    ASSERT_EQ(wait_for_bytes(pair.accepted, 5), 5);
    uint8_t cells[3] = {'.', '.', '.'};
    StrDesc* fixed = string_new_fixed(cells, 3, NOT_TEMPORARY);
    get_string_from_file(pair.accepted, 0, fixed, OMITTED);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cells), 3), "123");
    get_string_from_file(pair.accepted, 0, fixed, OMITTED);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cells), 3), "123");
    EXPECT_EQ(eof_function(pair.accepted), -1);
    EXPECT_EQ(get_string(pair.accepted), "45");
    EXPECT_EQ(eof_function(pair.accepted), 0);
    string_free(fixed);
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(Connections, AcceptingWithNobodyWaitingGivesZeroAtOnce) {
    int32_t port = 0;
    const int32_t host = open_test_host(&port);
    // accept_connection does not wait: with no client pending it returns 0 and raises nothing.
    EXPECT_EQ(accept_connection(host), 0);
    EXPECT_EQ(take_error(), 0u);
}

// Clients, accepted connections, zero, a positive file number and unused negative handles are all
// refused by accept with ERROR_INVALID_HANDLE. For the same handles connection_address returns an
// empty string and raises ERROR_BAD_FILE_NAME_OR_NUMBER.
TEST_F(Connections, HandlesThatNameNoHostAreRefused) {
    const LoopbackPair pair = open_pair();
    for (const int32_t handle : {pair.client, pair.accepted, 0, 1, -1, -40}) {
        EXPECT_EQ(accept_connection(handle), 0) << handle;
        EXPECT_EQ(take_error(), ERROR_INVALID_HANDLE) << handle;
        StrDesc* address = connection_address(handle);
        EXPECT_EQ(address->length, 0) << handle;
        EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER) << handle;
    }
}

// Each get, put, LOF and EOF on the host, on the closed client or on the never-opened -40 raises
// ERROR_BAD_FILE_NAME_OR_NUMBER.
TEST_F(Connections, FileStatementsOnAHostOrAClosedHandleRaiseFiftyTwo) {
    const LoopbackPair pair = open_pair();
    close_file(pair.client, GIVEN);
    for (const int32_t handle : {pair.host, pair.client, -40}) {
        char byte = 0;
        get_from_file(handle, 0, &byte, 1, OMITTED);
        EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER) << handle;
        put(handle, "x");
        EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER) << handle;
        get_string(handle);
        EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER) << handle;
        lof_function(handle);
        EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER) << handle;
        eof_function(handle);
        EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER) << handle;
    }
    // Closing what is not open is no error, as for file numbers.
    close_file(pair.client, GIVEN);
    close_file(-40, GIVEN);
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(Connections, ClosingWithoutANumberClosesEveryConnectionAndHost) {
    const LoopbackPair pair = open_pair();
    // With the number omitted, the close covers hosts too. Afterwards the host is an invalid
    // handle to accept, and both connections are bad file numbers.
    close_file(0, OMITTED);
    EXPECT_EQ(accept_connection(pair.host), 0);
    EXPECT_EQ(take_error(), ERROR_INVALID_HANDLE);
    for (const int32_t handle : {pair.client, pair.accepted}) {
        lof_function(handle);
        EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER) << handle;
    }
    // The port is free again for a new host.
    int32_t port = 0;
    EXPECT_NE(open_test_host(&port), 0);
}

TEST_F(Connections, StatementsReturnAtOnceWhileAnErrorIsPending) {
    const LoopbackPair pair = open_pair();
    put(pair.client, "abc");
    ASSERT_EQ(wait_for_bytes(pair.accepted, 3), 3);
    // While ERROR_OVERFLOW is pending, each statement returns 0 or an empty string at once and
    // consumes nothing. Once take_error clears it, the three buffered bytes are still there to
    // read.
    raise_error(ERROR_OVERFLOW);
    EXPECT_EQ(open_host(literal("TCP/IP:0")), 0);
    EXPECT_EQ(accept_connection(pair.host), 0);
    EXPECT_EQ(lof_function(pair.accepted), 0);
    EXPECT_EQ(get_string(pair.accepted), "");
    EXPECT_EQ(take_error(), ERROR_OVERFLOW);
    EXPECT_EQ(get_string(pair.accepted), "abc");
}

}  // namespace

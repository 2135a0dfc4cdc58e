// A fixture for connections on the loopback address: the string tables, the file layer and
// the network lists; every connection is closed after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/net/net.h"
#include "tests/strings/strings_fixture.h"

class NetTest : public StringsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A host on a port the system chooses; its port in *port. The test fails when none
    // can be opened.
    int32_t open_test_host(int32_t* port);

    // A client of the loopback address on port (0 when it cannot connect).
    int32_t open_loopback_client(int32_t port);

    // The connection waiting at host, asked for until one comes (0 after a generous
    // while: the test then fails on its own checks).
    int32_t accept_waiting(int32_t host);

    // Asks for the length of connection until at least count bytes are buffered or a
    // generous while has passed; the length.
    int64_t wait_for_bytes(int32_t connection, int64_t count);

    // Sends bytes with the put statement.
    void put(int32_t connection, const std::string& bytes);

    // The variable-length string get: every buffered byte.
    std::string get_string(int32_t connection);

    // The pending error, cleared.
    static ErrorCode take_error();
};

// A connected client, host and accepted pair, as most tests begin.
struct LoopbackPair {
    int32_t host = 0;
    int32_t client = 0;
    int32_t accepted = 0;
};

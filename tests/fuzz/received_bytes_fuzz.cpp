// libFuzzer entry: byte streams sent over a loopback connection in chunks the input
// chooses, taken by the get statements the input chooses, checked against a plain model
// of the bytes on their way.
//
// One host, client and accepted connection are opened at the first input and kept. Each
// step is a byte: a chunk sent (its length and bytes follow), a fixed-size get (its size
// follows), a fixed-length string get, a variable-length string get, or a length query.
// Before a get the fuzzer waits until every byte sent has arrived, so that the model knows
// exactly what is buffered: a fixed-size get must take the next bytes when enough are
// buffered and leave the variable and the buffer alone otherwise, with the end-of-file
// query saying which; a string get takes everything.
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/files.h"
#include "runtime/net/net.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* CHECK = "received bytes fault";
constexpr size_t MAX_STEPS = 64;
constexpr int32_t CHUNK_UNIT = 37;  // a chunk's length byte counts in these (up to ~9 KB)

struct Link {
    int32_t host = 0;
    int32_t client = 0;
    int32_t accepted = 0;
};

Link open_link() {
    fuzz_strings_prepare();
    file_layer_init();
    net_lists_init();
    Link link;
    link.host = open_host(string_from_cstring("TCP/IP:0"));
    if (link.host == 0) fuzz_fail(CHECK, "no host on the loopback address");
    const std::string name =
        "TCP/IP:" + std::to_string(connection_local_port(link.host)) + ":127.0.0.1";
    link.client = open_client(string_from_cstring(name.c_str()));
    if (link.client == 0) fuzz_fail(CHECK, "no client");
    for (int32_t attempt = 0; attempt < 10000 && link.accepted == 0; ++attempt) {
        link.accepted = accept_connection(link.host);
        if (link.accepted == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (link.accepted == 0) fuzz_fail(CHECK, "the client was never accepted");
    return link;
}

// Waits until count bytes are buffered; loopback delivers at once, this only allows for
// the scheduler.
void wait_for(int32_t connection, int64_t count) {
    for (int32_t attempt = 0; attempt < 100000; ++attempt) {
        if (lof_function(connection) >= count) return;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    fuzz_fail(CHECK, "sent bytes never arrived");
}

void expect(bool ok, const char* what) {
    if (!ok) fuzz_fail(CHECK, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Link link = open_link();
    InputBytes in(data, size);
    std::deque<uint8_t> on_the_way;
    const uint32_t mark = temporary_mark();
    StrDesc* variable = string_new(0, NOT_TEMPORARY);
    for (size_t step = 0; step < MAX_STEPS && !in.exhausted(); ++step) {
        const uint8_t kind = in.byte() % 5;
        if (kind == 0) {
            const size_t length =
                static_cast<size_t>(in.byte()) * CHUNK_UNIT + in.byte() % CHUNK_UNIT;
            std::string chunk(length, '\0');
            for (char& c : chunk)
                c = static_cast<char>(in.byte());
            StrDesc* text = string_new(static_cast<uint32_t>(length), TEMPORARY);
            if (length > 0) std::memcpy(text->text, chunk.data(), length);
            put_string_to_file(link.client, 0, text, OMITTED);
            on_the_way.insert(on_the_way.end(), chunk.begin(), chunk.end());
            free_temporaries(mark, 0);
            continue;
        }
        wait_for(link.accepted, static_cast<int64_t>(on_the_way.size()));
        if (kind == 1 || kind == 2) {
            const size_t wanted = in.byte() * 4u + in.byte() % 4u;
            std::vector<uint8_t> cells(wanted, 0xA5);
            if (kind == 1) {
                get_from_file(link.accepted, 0, cells.data(), wanted, OMITTED);
            } else {
                StrDesc* fixed =
                    string_new_fixed(cells.data(), static_cast<int32_t>(wanted), NOT_TEMPORARY);
                get_string_from_file(link.accepted, 0, fixed, OMITTED);
                string_free(fixed);
            }
            if (on_the_way.size() >= wanted) {
                expect(eof_function(link.accepted) == 0, "a whole get reported short");
                for (size_t n = 0; n < wanted; ++n) {
                    expect(cells[n] == on_the_way.front(), "a get took other bytes");
                    on_the_way.pop_front();
                }
            } else {
                expect(eof_function(link.accepted) == -1, "a short get not reported");
                for (const uint8_t cell : cells)
                    expect(cell == 0xA5, "a short get changed the variable");
            }
        } else if (kind == 3) {
            get_string_from_file(link.accepted, 0, variable, OMITTED);
            expect(static_cast<size_t>(variable->length) == on_the_way.size(),
                   "a string get took another count");
            for (int32_t n = 0; n < variable->length; ++n) {
                expect(variable->text[n] == on_the_way.front(), "a string get took other bytes");
                on_the_way.pop_front();
            }
            expect(eof_function(link.accepted) == 0, "a string get left a short read");
        } else {
            expect(lof_function(link.accepted) == static_cast<int64_t>(on_the_way.size()),
                   "the length is not what is buffered");
        }
        expect(!error_pending(), "a statement raised an error");
    }
    // What is left goes, so the next input starts on an empty connection.
    wait_for(link.accepted, static_cast<int64_t>(on_the_way.size()));
    get_string_from_file(link.accepted, 0, variable, OMITTED);
    expect(static_cast<size_t>(variable->length) == on_the_way.size(), "bytes left over");
    string_free(variable);
    free_temporaries(mark, 0);
    return 0;
}

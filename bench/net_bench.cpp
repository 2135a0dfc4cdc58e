// Connections on the loopback address beside bare non-blocking sockets moving the same
// bytes in the same run:
//   put and fixed-size get of 1 KB and of 64 KB payloads, 64 MB a pass, beside bare send
//     and recv of the same payloads (target at least 0.7 times the bare rate);
//   connections opened by a client, accepted by a host and closed on both sides, per
//     second.
// Both sides run on one thread, as a program holding both ends would.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/files.h"
#include "runtime/net/net.h"
#include "runtime/strings/strings.h"

namespace {

// Each pass moves 64 MiB: 65,536 put and get pairs at 1 KB a payload, 1,024 at 64 KB.
constexpr size_t BYTES_PER_PASS = 64u << 20;

void set_up() {
    // The static flag makes the file and net setup run once per process, however many benchmarks
    // call this first.
    static bool done = false;
    if (done) return;
    done = true;
    files_ready();
    net_lists_init();
}

// A loopback link: the listening host, the client that connected to it, and the host's accepted
// end of that connection.
struct Link {
    int32_t host = 0;
    int32_t client = 0;
    int32_t accepted = 0;
};

Link open_link() {
    Link link;
    // The host's port is read back with connection_local_port and written into the client's name,
    // so the client reaches whichever port the host holds.
    link.host = open_host(string_from_cstring("TCP/IP:0"));
    const std::string name =
        "TCP/IP:" + std::to_string(connection_local_port(link.host)) + ":127.0.0.1";
    link.client = open_client(string_from_cstring(name.c_str()));
    // Both ends live on this one thread, so the accept is polled until it returns a nonzero
    // number.
    while (link.accepted == 0)
        link.accepted = accept_connection(link.host);
    return link;
}

void statements_move(benchmark::State& state, size_t payload) {
    set_up();
    const Link link = open_link();
    std::vector<uint8_t> out(payload, 'o');
    std::vector<uint8_t> in(payload);
    for (auto _ : state) {
        for (size_t moved = 0; moved < BYTES_PER_PASS; moved += payload) {
            put_to_file(link.client, 0, out.data(), payload, OMITTED);
            // The get is repeated while eof_function on the accepted end is nonzero.
            do {
                get_from_file(link.accepted, 0, in.data(), payload, OMITTED);
            } while (eof_function(link.accepted) != 0);
        }
    }
    // A pending error or a first byte other than the 'o' the sender wrote marks the run as failed.
    if (error_pending() || in[0] != 'o') state.SkipWithError("the bytes did not arrive");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES_PER_PASS));
    close_file(0, OMITTED);
}

// A connected pair of bare non-blocking sockets on the loopback address.
void bare_pair(int* sender, int* receiver) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the kernel picks one, and getsockname reads it back for the
    // connect.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener, 1);
    socklen_t size = sizeof(a);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    *sender = socket(AF_INET, SOCK_STREAM, 0);
    // The connect and the accept still block here; with a backlog of 1 the handshake completes
    // before the accept is called.
    connect(*sender, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    *receiver = accept(listener, nullptr, nullptr);
    close(listener);
    const int on = 1;
    // Non-blocking only after the pair is connected; TCP_NODELAY stops the kernel holding small
    // sends back to merge them.
    for (const int fd : {*sender, *receiver}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
}

void bare_sockets_move(benchmark::State& state, size_t payload) {
    int sender = -1;
    int receiver = -1;
    bare_pair(&sender, &receiver);
    std::vector<uint8_t> out(payload, 'o');
    std::vector<uint8_t> in(payload);
    for (auto _ : state) {
        for (size_t moved = 0; moved < BYTES_PER_PASS; moved += payload) {
            size_t sent = 0;
            size_t got = 0;
            // Sending and receiving interleave on one thread: when the socket buffers are full, a
            // send takes only part of a 64 KB payload, and the recv drains room for the rest. A
            // return of zero or less is simply retried.
            while (got < payload) {
                if (sent < payload) {
                    const ssize_t n = send(sender, out.data() + sent, payload - sent, MSG_NOSIGNAL);
                    if (n > 0) sent += static_cast<size_t>(n);
                }
                const ssize_t n = recv(receiver, in.data() + got, payload - got, 0);
                if (n > 0) got += static_cast<size_t>(n);
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES_PER_PASS));
    close(sender);
    close(receiver);
}

void put_and_get_1_kb(benchmark::State& state) {
    statements_move(state, 1024);
}
void bare_send_and_recv_1_kb(benchmark::State& state) {
    bare_sockets_move(state, 1024);
}
void put_and_get_64_kb(benchmark::State& state) {
    statements_move(state, 65536);
}
void bare_send_and_recv_64_kb(benchmark::State& state) {
    bare_sockets_move(state, 65536);
}

void connections_opened_accepted_closed(benchmark::State& state) {
    set_up();
    const int32_t host = open_host(string_from_cstring("TCP/IP:0"));
    const std::string name = "TCP/IP:" + std::to_string(connection_local_port(host)) + ":127.0.0.1";
    // The client's name is built once, as a non-temporary string reused by every open, and freed
    // after the loop.
    StrDesc* client_name = string_new(static_cast<uint32_t>(name.size()), NOT_TEMPORARY);
    name.copy(reinterpret_cast<char*>(client_name->text), name.size());
    for (auto _ : state) {
        const int32_t client = open_client(client_name);
        int32_t accepted = 0;
        while (accepted == 0)
            accepted = accept_connection(host);
        // Each round closes both ends it opened, so only the host stays open between rounds.
        close_file(client, GIVEN);
        close_file(accepted, GIVEN);
    }
    if (error_pending()) state.SkipWithError("an error was raised");
    state.SetItemsProcessed(state.iterations());
    close_file(0, OMITTED);
    string_free(client_name);
}

}  // namespace

BENCHMARK(put_and_get_1_kb)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_send_and_recv_1_kb)->Unit(benchmark::kMillisecond);
BENCHMARK(put_and_get_64_kb)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_send_and_recv_64_kb)->Unit(benchmark::kMillisecond);
// A fixed count: each closed connection holds a loopback port for a while.
BENCHMARK(connections_opened_accepted_closed)->Iterations(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

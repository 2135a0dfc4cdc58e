// The chat example in the headless driver: hosting on a port, the screen while it waits
// against its golden frame, then a guest made of a bare socket exchanging lines with the
// person at the keyboard until the person types the word that ends the chat.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "examples/chat/chat.h"
#include "runtime/net/net.h"
#include "tests/examples/chat_script.h"
#include "tests/game/headless_game.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"

namespace {

// The port the golden frame shows; the address query is pointed at a closed port, so the
// host shows the loopback address at once.
constexpr char CHAT_PORT[] = "47351";
constexpr char CLOSED_ENDPOINT[] = "127.0.0.1:1";
constexpr char CHAT_GOLDEN[] = "examples/data/chat_hosting.txt";
// Where the scenario saves the waiting screen for the test to compare.
constexpr char SCREEN_FILE_VARIABLE[] = "CHAT_HOSTING_SCREEN";

// A guest that is only a socket of the test.
class SocketGuest {
public:
    explicit SocketGuest(HeadlessSession& session) : session_(session) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(std::atoi(CHAT_PORT)));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        session.require(connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0,
                        "the guest connecting");
    }
    ~SocketGuest() { close(fd_); }
    void send_line(const std::string& line) {
        const std::string bytes = line + "\r\n";
        session_.require(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(bytes.size()),
                         "the guest sending");
    }
    // Reads until a whole line has come; the line without its end.
    std::string receive_line() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (received_.find("\r\n") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char chunk[256];
            const ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
            if (n <= 0) break;
            received_.append(chunk, static_cast<size_t>(n));
        }
        const size_t end = received_.find("\r\n");
        session_.require(end != std::string::npos, "a whole line for the guest");
        const std::string line = received_.substr(0, end);
        received_.erase(0, end + 2);
        return line;
    }

private:
    HeadlessSession& session_;
    int fd_ = -1;
    std::string received_;
};

void host_a_socket_guest(HeadlessSession& session) {
    HeadlessGame game(session);
    ChatUser user(game);
    user.expect_status(std::string("Hosting at TCP/IP:") + CHAT_PORT + ":127.0.0.1");
    user.expect_message("Waiting for a guest...");
    const char* file = std::getenv(SCREEN_FILE_VARIABLE);
    session.require(file != nullptr, "a file for the waiting screen");
    std::ofstream(file, std::ios::binary) << golden_text(game.read());
    SocketGuest guest(session);
    user.expect_message("A guest has joined.");
    guest.send_line("hello from a socket");
    user.expect_message("guest: hello from a socket");
    user.say("welcome, socket");
    session.require(guest.receive_line() == "welcome, socket", "the typed line at the guest");
    guest.send_line("one");
    guest.send_line("two");
    user.expect_message("guest: two");
    user.quit();
    session.require(guest.receive_line() == CHAT_QUIT_WORD, "the word that ends the chat");
    game.expect_the_end("the key at the closing prompt did not end the program");
}

SCENARIO(chat_host_a_socket_guest) {
    run_headless(chat_main, host_a_socket_guest, {CHAT_PORT});
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ChatHeadless, AHostShowsItsAddressAndTalksWithAGuestUntilTheWordThatEndsIt) {
    const ScratchDirectory scratch("gravewick-chat");
    ASSERT_TRUE(scratch.ok());
    const ChildResult result =
        run_scenario("chat_host_a_socket_guest", {},
                     {std::string(SCREEN_FILE_VARIABLE) + "=" + scratch.path() + "/hosting.txt",
                      std::string(PUBLIC_ADDRESS_ENDPOINT_VARIABLE) + "=" + CLOSED_ENDPOINT},
                     60000);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    expect_golden_text(read_file(scratch.path() + "/hosting.txt"), CHAT_GOLDEN);
}

}  // namespace

// The chat executable in two real windows, each on a private X server of its own, talking
// over the loopback address with real key presses: one hosts, one joins, lines go both
// ways, and the word that ends the chat ends it on both sides.
#include <gtest/gtest.h>

#include <string>

#include "runtime/net/net.h"
#include "tests/examples/chat_script.h"
#include "tests/examples/example_window.h"
#include "tests/support/window_fixture.h"

namespace {

using ChatInWindows = WindowProgramTest;

constexpr char CHAT_PORT[] = "47352";

TEST_F(ChatInWindows, TwoWindowsExchangeTypedLinesUntilOneSideQuits) {
    XvfbServer guest_server;
    ASSERT_TRUE(guest_server.ok());
    XClient guest_client{guest_server.display_name()};
    ASSERT_TRUE(guest_client.ok());
    const std::vector<std::string> environment{std::string(PUBLIC_ADDRESS_ENDPOINT_VARIABLE) +
                                               "=127.0.0.1:1"};

    ExampleWindow host(server, client, CHAT_BINARY, "chat host", {CHAT_PORT}, environment);
    ChatUser host_user(host);
    host_user.expect_status(std::string("Hosting at TCP/IP:") + CHAT_PORT + ":127.0.0.1");

    ExampleWindow guest(guest_server, guest_client, CHAT_BINARY, "chat guest",
                        {CHAT_PORT, "127.0.0.1"}, environment);
    ChatUser guest_user(guest);
    guest_user.expect_status("Joined 127.0.0.1");
    host_user.expect_message("A guest has joined.");

    guest_user.say("hello host");
    host_user.expect_message("guest: hello host");
    host_user.say("hi guest, nice to see you");
    guest_user.expect_message("host: hi guest, nice to see you");

    guest_user.quit();
    guest.expect_exit_code_zero();
    host_user.expect_status("The other side has left the chat.");
    host_user.leave_at_the_closing_prompt();
    host.expect_exit_code_zero();
}

}  // namespace

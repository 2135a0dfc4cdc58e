// The keyboard's lock keys against a real X server: taken at start-up, then followed by
// the housekeeping thread's poll.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/core/checkpoint.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/thread.h"
#include "tests/support/scenario.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int POLL_TIMEOUT_MS = 5000;

// Waits for the intake's Caps Lock to read wanted, the way a program would notice it.
bool caps_lock_becomes(bool wanted) {
    const int64_t deadline = platform_clock_ms() + POLL_TIMEOUT_MS;
    while ((key_is_down(KEY_CAPS_LOCK) != 0) != wanted) {
        if (platform_clock_ms() > deadline) return false;
        platform_sleep_ms(10);
    }
    return true;
}

// The program: reports the Caps Lock state start-up took, toggles Caps Lock on the X
// server as the user would, and reports whether the poll followed; then ends the process
// as a window close would.
void lock_key_program(int32_t /*argument*/) {
    scenario_say(std::string("seeded caps lock ") +
                 ((key_is_down(KEY_CAPS_LOCK) != 0) ? "on" : "off"));
    XClient user(std::getenv("DISPLAY"));
    user.key_event("Caps_Lock", true);
    user.key_event("Caps_Lock", false);
    scenario_say(caps_lock_becomes(false) ? "poll followed" : "poll did not follow");
    close_request.fetch_or(1, std::memory_order_acq_rel);
    for (int32_t line = 1;; ++line)
        statement_end(line);
}

SCENARIO(lock_keys_follow_the_host) {
    run_runtime(lock_key_program);
}

TEST(LockKeys, StartUpTakesTheHostsCapsLockAndThePollFollowsItsChanges) {
    XvfbServer server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    XClient user(server.display_name());
    ASSERT_TRUE(user.ok());
    // Caps Lock is on before the program starts.
    ASSERT_TRUE(user.key_event("Caps_Lock", true));
    ASSERT_TRUE(user.key_event("Caps_Lock", false));

    const ChildResult result =
        run_scenario("lock_keys_follow_the_host", {}, {server.display_env()});
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("seeded caps lock on"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("poll followed"), std::string::npos) << result.output;
}

}  // namespace

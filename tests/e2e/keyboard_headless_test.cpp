// The keyboard end to end in the headless driver: keys enter through the window's entry
// points while the program sleeps, ends, or reads keys under a flood of random events.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

#include "runtime/core/checkpoint.h"
#include "runtime/core/memory.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/platform/keyboard_state.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/headless_driver.h"
#include "tests/support/scenario.h"
#include "tests/support/wall_clock.h"

namespace {

constexpr int SCENARIO_TIMEOUT_MS = 110000;
// Long enough for a wrongly ended wait to show, short enough to keep the suite quick.
constexpr int QUIET_MS = 300;
constexpr int32_t GLUT_LEFT_SHIFT = 112;

// Handed from the script to the program: the step the script has reached.
std::atomic<int32_t> script_step{0};

void wait_for_step(int32_t step) {
    while (script_step.load() < step) {
        platform_sleep_ms(1);
        statement_end(0);
    }
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    while (!done()) {
        if (now_ms() > deadline) return false;
        platform_sleep_ms(1);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// A sleep without argument ends at the first key pressed after it began
// ---------------------------------------------------------------------------------------

std::atomic<int32_t> sleeps_ended{0};

void sleeping_program(int32_t /*argument*/) {
    for (int32_t round = 1; round <= 2; ++round) {
        wait_for_step(round);
        sleep_seconds(0, OMITTED);
        sleeps_ended.store(round);
        statement_end(10);
    }
    // The close ends the process, so it waits until the script has said all it checked.
    wait_for_step(3);
    close_request.fetch_or(1);
    for (;;)
        statement_end(20);
}

void wake_the_sleeper(HeadlessSession& session) {
    // The key typed before the sleep waits in the buffer; it does not end the sleep.
    session.type("a");
    script_step.store(1);
    platform_sleep_ms(QUIET_MS);
    session.require(sleeps_ended.load() == 0, "a key typed before the sleep ended it");
    session.special_key(GLUT_LEFT_SHIFT, KeyDirection::PRESSED);
    session.require(wait_until([] { return sleeps_ended.load() == 1; }, HEADLESS_WAIT_MS),
                    "a Shift press ends the sleep");
    session.special_key(GLUT_LEFT_SHIFT, KeyDirection::RELEASED);
    scenario_say("shift woke the first sleep");

    script_step.store(2);
    platform_sleep_ms(QUIET_MS);
    session.require(sleeps_ended.load() == 1, "the second sleep waits for a key");
    session.type("b");
    session.require(wait_until([] { return sleeps_ended.load() == 2; }, HEADLESS_WAIT_MS),
                    "a character ends the sleep");
    session.require(keyboard_buffer_count() == 2, "both typed keys still in the buffer");
    scenario_say("a key woke the second sleep");
    script_step.store(3);
    platform_sleep_ms(HEADLESS_WAIT_MS);
    session.require(false, "the program did not end after the second sleep");
}

SCENARIO(keys_wake_a_sleep) {
    run_headless(sleeping_program, wake_the_sleeper);
}

TEST(HeadlessKeyboard, ASleepWithoutArgumentEndsOnlyAtAKeyPressedAfterItBegan) {
    const ChildResult result = run_scenario("keys_wake_a_sleep", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("a key woke the second sleep"), std::string::npos)
        << result.output;
}

// ---------------------------------------------------------------------------------------
// The closing prompt answers only to a key typed after it appeared
// ---------------------------------------------------------------------------------------

void ending_program(int32_t /*argument*/) {
    wait_for_step(1);
    end_program();
}

void answer_the_prompt(HeadlessSession& session) {
    session.type("ab");
    script_step.store(1);
    session.require(session.wait_for_row(25, "Press any key to continue"), "the closing prompt");
    platform_sleep_ms(QUIET_MS);
    scenario_say("still at the prompt");
    session.type("c");
    platform_sleep_ms(HEADLESS_WAIT_MS);
    session.require(false, "the key after the prompt did not end the process");
}

SCENARIO(closing_prompt_keys) {
    run_headless(ending_program, answer_the_prompt);
}

TEST(HeadlessKeyboard, KeysTypedBeforeTheClosingPromptDoNotAnswerIt) {
    const ChildResult result = run_scenario("closing_prompt_keys", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("still at the prompt"), std::string::npos) << result.output;
}

// ---------------------------------------------------------------------------------------
// Lock toggles on the host reach the program through the intake's thread
// ---------------------------------------------------------------------------------------

constexpr uint32_t KEYBOARD_FLAGS_1 = 0x417;
constexpr uint8_t SCROLL_LOCK_BIT = 0x10;
constexpr uint8_t CAPS_LOCK_BIT = 0x40;

std::atomic<int32_t> caps_lock_presses{0};
std::atomic<int32_t> caps_lock_releases{0};

// Counts the Caps Lock key hits it reads, and ends when the script says so.
void lock_watching_program(int32_t /*argument*/) {
    for (int32_t line = 1;; ++line) {
        for (int32_t hit = read_key_hit(); hit != 0; hit = read_key_hit()) {
            if (hit == KEY_CAPS_LOCK) caps_lock_presses.fetch_add(1);
            if (hit == -KEY_CAPS_LOCK) caps_lock_releases.fetch_add(1);
        }
        if (script_step.load() == 1) close_request.fetch_or(1);
        platform_sleep_ms(1);
        statement_end(line);
    }
}

// Presents, as the window's redisplay tick runs, until done holds.
bool present_until(HeadlessSession& session, const std::function<bool()>& done) {
    const int64_t deadline = now_ms() + HEADLESS_WAIT_MS;
    for (;;) {
        session.present();
        if (done()) return true;
        if (now_ms() > deadline) return false;
        platform_sleep_ms(8);
    }
}

uint8_t keyboard_flags() {
    return low_memory_load(KEYBOARD_FLAGS_1);
}

void toggle_the_host_locks(HeadlessSession& session) {
    HostKeyboardState host;
    host.caps_lock_on = true;
    keyboard_state_seam_set(&host);
    // The housekeeping thread polls the host several times meanwhile, but only the
    // window's thread, which does not present now, may change the keyboard state.
    platform_sleep_ms(QUIET_MS);
    session.require(keyboard_flags() == 0 && caps_lock_presses.load() == 0,
                    "the lock toggle was taken in off the window's thread");
    session.require(
        present_until(
            session,
            [] { return keyboard_flags() == CAPS_LOCK_BIT && caps_lock_presses.load() == 1; }),
        "Caps Lock turned on reaches the status byte and the key hits");
    scenario_say("caps lock on followed");

    host.caps_lock_on = false;
    host.scroll_lock_on = true;
    keyboard_state_seam_set(&host);
    session.require(
        present_until(
            session,
            [] { return keyboard_flags() == SCROLL_LOCK_BIT && caps_lock_releases.load() == 1; }),
        "Caps Lock off and Scroll Lock on reach the status byte and the key hits");
    platform_sleep_ms(QUIET_MS);
    session.present();
    session.require(caps_lock_presses.load() == 1 && caps_lock_releases.load() == 1 &&
                        keyboard_flags() == SCROLL_LOCK_BIT,
                    "a toggle followed more than once");
    scenario_say("caps lock off and scroll lock on followed");
    script_step.store(1);
    platform_sleep_ms(HEADLESS_WAIT_MS);
    session.require(false, "the program did not end");
}

SCENARIO(lock_keys_follow_the_host_headless) {
    const HostKeyboardState all_off;
    keyboard_state_seam_set(&all_off);
    run_headless(lock_watching_program, toggle_the_host_locks);
}

TEST(HeadlessKeyboard, LockTogglesOnTheHostReachTheProgramThroughTheWindowsThread) {
    const ChildResult result =
        run_scenario("lock_keys_follow_the_host_headless", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("caps lock off and scroll lock on followed"), std::string::npos)
        << result.output;
}

// ---------------------------------------------------------------------------------------
// A flood of random key events while the program reads keys
// ---------------------------------------------------------------------------------------

constexpr int32_t FLOOD_EVENTS = 100000;

bool ring_offset_sound(uint8_t offset) {
    return offset % 2 == 0 && offset >= KEYBOARD_BUFFER_FIRST && offset <= KEYBOARD_BUFFER_LAST;
}

bool ring_sound() {
    return ring_offset_sound(low_memory_load(KEYBOARD_BUFFER_HEAD)) &&
           ring_offset_sound(low_memory_load(KEYBOARD_BUFFER_TAIL)) &&
           low_memory_load(KEYBOARD_BUFFER_HEAD + 1) == 0 &&
           low_memory_load(KEYBOARD_BUFFER_TAIL + 1) == 0;
}

std::atomic<int64_t> keys_read{0};
std::atomic<int64_t> hits_read{0};
std::atomic<int32_t> ring_broken{0};
std::atomic<int32_t> handling_closes{0};

// Reads keys both ways as fast as it can; Break and Ctrl+Scroll Lock come to it as close
// requests (it handles closes itself), so that the flood runs to its end.
void reading_program(int32_t /*argument*/) {
    read_close_request();
    handling_closes.store(1);
    const uint32_t mark = temporary_mark();
    for (int32_t line = 1;; ++line) {
        StrDesc* key = read_key();
        if (key->length != 0) keys_read.fetch_add(1);
        string_free(key);
        if (read_key_hit() != 0) hits_read.fetch_add(1);
        if (!ring_sound()) ring_broken.store(1);
        if (line % 64 == 0) read_close_request();
        free_temporaries(mark, 0);
        statement_end(line);
        if (script_step.load() == 1) {
            // Closes asked for by the flood's break keys are answered, not left to end
            // the process once the end statement stops handling them.
            read_close_request();
            end_program();
        }
    }
}

void flood(HeadlessSession& session) {
    std::mt19937 random(20261211);
    const auto direction = [&] {
        return random() % 3 != 0 ? KeyDirection::PRESSED : KeyDirection::RELEASED;
    };
    constexpr int32_t HOOKED[] = {KEY_PAUSE, KEY_BREAK, KEY_SCROLL_LOCK};
    constexpr int32_t LOCKS[] = {KEY_NUM_LOCK, KEY_CAPS_LOCK};
    session.require(wait_until([] { return handling_closes.load() != 0; }, HEADLESS_WAIT_MS),
                    "the program handles closes");
    const int64_t started = now_ms();
    for (int32_t event = 0; event < FLOOD_EVENTS; ++event) {
        const uint32_t kind = random() % 100;
        if (kind < 60) {
            const KeyModifiers modifiers{random() % 4 == 0, random() % 6 == 0};
            session.char_key(static_cast<int32_t>(1 + random() % 255), direction(), modifiers);
        } else if (kind < 85) {
            // Every special key the window library numbers, and some it never sends.
            session.special_key(static_cast<int32_t>(random() % 130), direction());
        } else if (kind < 95) {
            session.hooked_key(HOOKED[random() % 3], direction());
        } else if (direction() == KeyDirection::PRESSED) {
            key_down(LOCKS[random() % 2]);  // as the lock poll reports a toggle
        } else {
            key_up(LOCKS[random() % 2]);
        }
        if (!ring_sound())
            session.require(false, "ring inconsistent after event " + std::to_string(event));
        if (event % 1000 == 0) session.present();
    }
    scenario_say("flood of " + std::to_string(FLOOD_EVENTS) + " events took " +
                 std::to_string(now_ms() - started) + " ms");
    session.require(ring_broken.load() == 0, "the program found the ring inconsistent");

    // Let go of every modifier, resume a program held by Pause, and end it.
    for (const int32_t code : {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT, KEY_LEFT_CTRL, KEY_RIGHT_CTRL,
                               KEY_LEFT_ALT, KEY_RIGHT_ALT}) {
        key_up(code);
    }
    script_step.store(1);
    session.require(session.wait_for_screen(
                        [&](const ScreenText& screen) {
                            if (suspended.load() != 0) session.type("r");
                            return screen.rows == 25 &&
                                   screen.row_text(25).rfind("Press any key to continue", 0) == 0;
                        },
                        HEADLESS_WAIT_MS * 3),
                    "the closing prompt after the flood");
    scenario_say("keys read: " + std::to_string(keys_read.load()) +
                 ", key hits read: " + std::to_string(hits_read.load()));
    session.require(keys_read.load() > 0 && hits_read.load() > 0, "the program read keys");
    // The prompt first empties the buffer of what the flood left; the key comes after.
    platform_sleep_ms(QUIET_MS);
    session.type("q");
    platform_sleep_ms(HEADLESS_WAIT_MS);
    session.require(false, "the key at the prompt did not end the process");
}

SCENARIO(key_flood) {
    run_headless(reading_program, flood);
}

TEST(HeadlessKeyboard, AFloodOfRandomKeyEventsKeepsTheRingSoundAndTheProgramAnswering) {
    const ChildResult result = run_scenario("key_flood", {}, {}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("keys read: "), std::string::npos) << result.output;
}

}  // namespace

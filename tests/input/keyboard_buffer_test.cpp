// The BIOS keyboard buffer, the single-key reads and the program's waits.
//
// The waits are driven without waiting: each runs the checkpoint between its poll steps,
// and a scripted event handler runs one step per checkpoint on the program thread, moving
// the millisecond clock or signalling a key. How many steps a wait took before it returned
// tells which of its rules ended it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/events.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/thread.h"
#include "runtime/strings/strings.h"
#include "tests/input/input_fixture.h"
#include "tests/support/scenario.h"

namespace {

// ---------------------------------------------------------------------------------------
// One scripted step per checkpoint. A device event runs the next step and arms a key
// event; the key event, dispatched after the device part of the same checkpoint is over,
// arms the device event again, so that the following step waits for the next checkpoint.
// ---------------------------------------------------------------------------------------
constexpr int32_t STEP_HANDLER = 1;
constexpr int32_t REARM_HANDLER = 2;
constexpr int32_t REARM_KEY_SLOT = 1;

std::vector<std::function<void()>> script_steps;
std::atomic<size_t> script_steps_run{0};

void script_handler(int32_t handler, int64_t /*argument*/) {
    if (handler == STEP_HANDLER) {
        const size_t step = script_steps_run.load();
        if (step >= script_steps.size()) return;
        script_steps_run.store(step + 1);
        script_steps[step]();
        if (step + 1 < script_steps.size()) key_event_slots[REARM_KEY_SLOT].pending.store(1);
    } else if (handler == REARM_HANDLER) {
        device_event_records[0].pending.store(1);
    }
}

void install_script(std::vector<std::function<void()>> steps) {
    script_steps = std::move(steps);
    script_steps_run.store(0);
    set_handler_routine(script_handler);
    device_mode[0].store(1);
    device_event_records[0].handler.store(STEP_HANDLER);
    device_event_records[0].state.store(SLOT_ON);
    device_event_records[0].pending.store(script_steps.empty() ? 0 : 1);
    key_slot_set_handler(REARM_KEY_SLOT, REARM_HANDLER, 0);
    key_slot_switch(REARM_KEY_SLOT, SlotSwitch::ON);
}

size_t steps_run() {
    return script_steps_run.load();
}

// Steps.
std::function<void()> shift_clock(int64_t delta_ms) {
    return [delta_ms] { clock_seam_shift_ms(delta_ms); };
}

// The last step of a script: ends any wait, so that a wrong rule shows as one step too
// many rather than as a hang.
std::function<void()> end_any_wait() {
    return [] {
        clock_seam_shift_ms(10'000'000'000);
        signal_sleep_wake();
    };
}

std::string bytes_of(StrDesc* s) {
    std::string bytes = string_copy_of(s);
    string_free(s);
    return bytes;
}

std::string read_one_key() {
    return bytes_of(read_key());
}

uint8_t head_byte() {
    return low_memory_load(KEYBOARD_BUFFER_HEAD);
}

uint8_t tail_byte() {
    return low_memory_load(KEYBOARD_BUFFER_TAIL);
}

class KeyboardBuffer : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        descriptors_before_ = descriptors_in_use();
    }
    void TearDown() override {
        // Every temporary a read handed out was freed again.
        EXPECT_EQ(descriptors_in_use(), descriptors_before_);
        InputTest::TearDown();
    }

private:
    uint32_t descriptors_before_ = 0;
};

class Waits : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        limit_rate_reset();
    }
    void TearDown() override {
        limit_rate_reset();
        InputTest::TearDown();
    }
};

// ---------------------------------------------------------------------------------------
// The ring and the single-key read
// ---------------------------------------------------------------------------------------

TEST_F(KeyboardBuffer, EmptyBufferReadsAsEmptyString) {
    EXPECT_EQ(read_one_key(), "");
    EXPECT_EQ(keyboard_buffer_count(), 0);
    EXPECT_EQ(head_byte(), KEYBOARD_BUFFER_FIRST);
}

TEST_F(KeyboardBuffer, EntriesReadInTheirClassicForms) {
    struct Case {
        const char* what;
        uint8_t character;
        uint8_t scan_code;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        // what                    character  scan  bytes read
        {"F1",                     0,         59,   std::string("\0\x3B", 2)},
        {"A",                      65,        0x1E, "A"},
        {"a key with no codes",    0,         0,    std::string(1, '\0')},
        {"Ctrl+A",                 1,         0x1E, "\x01"},
        {"a character above 127",  0xE0,      0x48, "\xE0"},
        {"Delete",                 0,         0x53, std::string("\0\x53", 2)},
    };
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_TRUE(keyboard_buffer_put(c.character, c.scan_code)) << c.what;
        EXPECT_EQ(keyboard_buffer_count(), 1) << c.what;
        EXPECT_EQ(read_one_key(), c.expected) << c.what;
        EXPECT_EQ(read_one_key(), "") << c.what;
    }
}

TEST_F(KeyboardBuffer, SixteenthKeyIntoAFullBufferIsLost) {
    for (uint8_t n = 0; n < 15; ++n)
        EXPECT_TRUE(keyboard_buffer_put(static_cast<uint8_t>('a' + n), 0x10)) << int{n};
    EXPECT_FALSE(keyboard_buffer_put('Z', 0x2C));
    EXPECT_EQ(keyboard_buffer_count(), 15);
    for (uint8_t n = 0; n < 15; ++n)
        EXPECT_EQ(read_one_key(), std::string(1, static_cast<char>('a' + n))) << int{n};
    EXPECT_EQ(read_one_key(), "");
}

TEST_F(KeyboardBuffer, RingWrapsWithIndexesKeptInside) {
    // Batches of uneven size walk the indexes round the ring many times, through every
    // offset and every fill level.
    int next_character = 1;
    int expected_character = 1;
    for (int batch = 0; batch < 45; ++batch) {
        const int puts = batch % 15 + 1;
        for (int n = 0; n < puts; ++n) {
            ASSERT_TRUE(keyboard_buffer_put(static_cast<uint8_t>(next_character), 0x39));
            next_character = next_character % 255 + 1;
        }
        EXPECT_EQ(keyboard_buffer_count(), puts) << "batch " << batch;
        for (int n = 0; n < puts; ++n) {
            ASSERT_EQ(read_one_key(), std::string(1, static_cast<char>(expected_character)))
                << "batch " << batch;
            expected_character = expected_character % 255 + 1;
        }
        for (uint8_t index : {head_byte(), tail_byte()}) {
            EXPECT_GE(index, KEYBOARD_BUFFER_FIRST) << "batch " << batch;
            EXPECT_LE(index, KEYBOARD_BUFFER_LAST) << "batch " << batch;
            EXPECT_EQ(index % 2, 0) << "batch " << batch;
        }
        EXPECT_EQ(low_memory_load(KEYBOARD_BUFFER_HEAD + 1), 0);
        EXPECT_EQ(low_memory_load(KEYBOARD_BUFFER_TAIL + 1), 0);
    }
}

TEST_F(KeyboardBuffer, SpoiledIndexesNeverReachOutsideTheRing) {
    // The program may overwrite the index bytes with anything. Whatever it writes, the
    // ring is taken as empty, is repaired, and nothing around it is touched.
    struct Case {
        uint8_t head;
        uint8_t tail;
    };
    // clang-format off
    const Case cases[] = {
        // head  tail
        {0x1F,   0x1E},  // odd head
        {0x3E,   0x1E},  // head just past the ring
        {0x00,   0x20},
        {0xFF,   0x1E},
        {0x1E,   0x3D},  // odd tail
        {0x20,   0x1C},  // tail just before the ring
        {0x1E,   0xFE},
        {0x3F,   0x01},  // both spoiled
    };
    // clang-format on
    // Bytes around the ring, filled with a marker that must survive.
    constexpr uint32_t GUARD_FROM = 0x300;
    constexpr uint32_t GUARD_TO = DATA_SEGMENT_LINEAR;
    constexpr uint8_t MARKER = 0xA5;
    auto outside_ring = [](uint32_t address) {
        return address < KEYBOARD_BUFFER_HEAD || address >= 0x43E;
    };
    auto spoil = [&](const Case& c) {
        for (uint32_t address = GUARD_FROM; address < GUARD_TO; ++address)
            low_memory_store(address, MARKER);
        keyboard_buffer_init();
        low_memory_store(KEYBOARD_BUFFER_HEAD, c.head);
        low_memory_store(KEYBOARD_BUFFER_TAIL, c.tail);
    };
    auto expect_guard_kept = [&](const std::string& context) {
        for (uint32_t address = GUARD_FROM; address < GUARD_TO; ++address) {
            if (outside_ring(address)) {
                EXPECT_EQ(low_memory_load(address), MARKER) << context << " at " << address;
            }
        }
    };
    for (const Case& c : cases) {
        const std::string context =
            "head " + std::to_string(c.head) + " tail " + std::to_string(c.tail);
        spoil(c);

        EXPECT_EQ(keyboard_buffer_count(), 0) << context;
        EXPECT_EQ(read_one_key(), "") << context;
        // Keys typed after that read go through the repaired ring.
        EXPECT_TRUE(keyboard_buffer_put('k', 0x25)) << context;
        EXPECT_TRUE(keyboard_buffer_put(0, 0x3B)) << context;
        EXPECT_EQ(keyboard_buffer_count(), 2) << context;
        EXPECT_EQ(read_one_key(), "k") << context;
        EXPECT_EQ(read_one_key(), std::string("\0\x3B", 2)) << context;
        EXPECT_EQ(read_one_key(), "") << context;
        EXPECT_EQ(head_byte(), tail_byte()) << context;
        EXPECT_EQ(head_byte() % 2, 0) << context;

        expect_guard_kept(context);

        // A key typed into the spoiled ring before any read stays inside the ring too.
        spoil(c);
        keyboard_buffer_put('z', 0x2C);
        read_one_key();
        EXPECT_TRUE(keyboard_buffer_put('q', 0x10)) << context;
        EXPECT_EQ(read_one_key(), "q") << context;
        expect_guard_kept(context + ", key first");
    }
}

TEST_F(KeyboardBuffer, ProgramClearingTheRingEmptiesIt) {
    // The classic way to throw away typed-ahead keys: copy the tail into the head.
    keyboard_buffer_put('a', 0x1E);
    keyboard_buffer_put('b', 0x30);
    low_memory_store(KEYBOARD_BUFFER_HEAD, tail_byte());
    EXPECT_EQ(keyboard_buffer_count(), 0);
    EXPECT_EQ(read_one_key(), "");
}

// ---------------------------------------------------------------------------------------
// Reading several keys
// ---------------------------------------------------------------------------------------

TEST_F(KeyboardBuffer, ReadKeysTakesTheFirstByteOfEachKey) {
    keyboard_buffer_put('a', 0x1E);
    keyboard_buffer_put(0, 59);  // F1: its zero byte
    keyboard_buffer_put('b', 0x30);
    keyboard_buffer_put('c', 0x2E);
    EXPECT_EQ(bytes_of(read_keys(3)), std::string("a\0b", 3));
    EXPECT_EQ(read_one_key(), "c");
}

TEST_F(KeyboardBuffer, ReadKeysOfNothing) {
    struct Case {
        int32_t count;
        ErrorCode error;
    };
    // clang-format off
    const Case cases[] = {
        // count        error
        {0,             0},
        {-1,            52},
        {INT32_MIN,     52},
    };
    // clang-format on
    for (const Case& c : cases) {
        pending_error = 0;
        keyboard_buffer_put('x', 0x2D);
        EXPECT_EQ(bytes_of(read_keys(c.count)), "") << c.count;
        EXPECT_EQ(pending_error, c.error) << c.count;
        EXPECT_EQ(keyboard_buffer_count(), 1) << c.count << ": no key taken";
        keyboard_buffer_init();
    }
}

TEST_F(KeyboardBuffer, ReadKeysWaitsForKeysTypedMeanwhile) {
    std::thread typist([] {
        for (uint8_t character : {'x', 'y', 'z'}) {
            platform_sleep_ms(3);
            keyboard_buffer_put(character, 0x2D);
        }
    });
    EXPECT_EQ(bytes_of(read_keys(3)), "xyz");
    typist.join();
}

TEST_F(KeyboardBuffer, ReadKeysReturnsShortWhenTheExitStarts) {
    keyboard_buffer_put('x', 0x2D);
    exit_in_progress = 1;
    EXPECT_EQ(bytes_of(read_keys(4)), "x");
    EXPECT_EQ(bytes_of(read_keys(4)), "");
}

TEST_F(KeyboardBuffer, ReadKeysStopsForAnExitStartedMeanwhile) {
    std::thread housekeeping([] {
        platform_sleep_ms(5);
        exit_in_progress = 1;
    });
    EXPECT_EQ(bytes_of(read_keys(2)), "");
    housekeeping.join();
}

// ---------------------------------------------------------------------------------------
// A pending error
// ---------------------------------------------------------------------------------------

TEST_F(Waits, EveryOperationReturnsAtOnceWhileAnErrorIsPending) {
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"read_key", [] { EXPECT_EQ(bytes_of(read_key()), ""); }},
        {"read_keys", [] { EXPECT_EQ(bytes_of(read_keys(5)), ""); }},
        {"read_keys negative", [] { EXPECT_EQ(bytes_of(read_keys(-1)), ""); }},
        {"sleep_seconds", [] { sleep_seconds(0, OMITTED); }},
        {"sleep_seconds given", [] { sleep_seconds(100, GIVEN); }},
        {"delay_seconds", [] { delay_seconds(1000); }},
        {"delay_seconds out of range", [] { delay_seconds(-1); }},
        {"limit_rate", [] { limit_rate(30); }},
        {"limit_rate zero", [] { limit_rate(0); }},
    };
    for (const Case& c : cases) {
        raise_error(ERROR_OVERFLOW);
        keyboard_buffer_init();
        keyboard_buffer_put('k', 0x25);
        install_script({end_any_wait()});
        limit_rate(30);  // would start a period, were it not for the error
        c.run();
        EXPECT_EQ(steps_run(), 0u) << c.what << ": it waited";
        EXPECT_EQ(pending_error, ERROR_OVERFLOW) << c.what;
        EXPECT_EQ(keyboard_buffer_count(), 1) << c.what << ": a key was taken";
        pending_error = 0;
    }
}

// ---------------------------------------------------------------------------------------
// sleep_seconds
// ---------------------------------------------------------------------------------------

TEST_F(Waits, SleepWithoutTimeEndsOnlyOnAWakeDuringIt) {
    struct Case {
        int32_t seconds;
        Given given;
    };
    // clang-format off
    const Case cases[] = {
        // seconds  given
        {0,         OMITTED},
        {7,         OMITTED},
        {0,         GIVEN},
        {-5,        GIVEN},
    };
    // clang-format on
    for (const Case& c : cases) {
        clock_seam_reset();
        // A key pressed before the sleep began, as if already waiting in the buffer.
        sleep_wake = 1;
        int32_t wake_in_sleep = -1;
        install_script({
            [&wake_in_sleep] {
                wake_in_sleep = sleep_wake.load();
                clock_seam_shift_ms(1'000'000'000);  // no amount of time ends it
            },
            [] { signal_sleep_wake(); },
            end_any_wait(),
        });
        sleep_seconds(c.seconds, c.given);
        EXPECT_EQ(wake_in_sleep, 0) << c.seconds << " " << c.given;
        EXPECT_EQ(steps_run(), 2u) << c.seconds << " " << c.given;
    }
}

TEST_F(Waits, SleepEndsOnAKeyPressedOnAnotherThread) {
    std::atomic<bool> asleep{false};
    install_script({[&asleep] { asleep = true; }});
    std::thread window([&asleep] {
        while (!asleep)
            platform_sleep_ms(1);
        signal_sleep_wake();
    });
    sleep_seconds(0, OMITTED);
    window.join();
    EXPECT_EQ(sleep_wake.load(), 1);
}

TEST_F(Waits, SleepWithTimeEndsWhenTheClockPassesIt) {
    install_script({shift_clock(50'000), shift_clock(40'000), shift_clock(10'000), end_any_wait()});
    sleep_seconds(100, GIVEN);
    EXPECT_EQ(steps_run(), 3u);
}

TEST_F(Waits, SleepWithTimeEndsOnAKey) {
    install_script({shift_clock(50'000), [] { signal_sleep_wake(); }, end_any_wait()});
    sleep_seconds(100, GIVEN);
    EXPECT_EQ(steps_run(), 2u);
}

TEST_F(Waits, SleepEndsWhenTheClockGoesBackwards) {
    install_script({shift_clock(-1000), end_any_wait()});
    sleep_seconds(100, GIVEN);
    EXPECT_EQ(steps_run(), 1u);
}

// ---------------------------------------------------------------------------------------
// delay_seconds
// ---------------------------------------------------------------------------------------

TEST_F(Waits, DelayAcceptsOnlyItsRange) {
    struct Case {
        double seconds;
        ErrorCode error;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    const Case cases[] = {
        // seconds        error
        {0,               0},
        {0.001,           0},
        {2147483.647,     0},
        {-0.001,          5},
        {-infinity,       5},
        {2147483.648,     5},
        {infinity,        5},
        {not_a_number,    5},
    };
    // clang-format on
    for (const Case& c : cases) {
        clock_seam_reset();
        pending_error = 0;
        install_script({shift_clock(3'000'000'000), end_any_wait()});
        delay_seconds(c.seconds);
        EXPECT_EQ(pending_error, c.error) << c.seconds;
        EXPECT_LE(steps_run(), 1u) << c.seconds;
    }
}

TEST_F(Waits, DelayIsNotEndedByAKey) {
    install_script({[] { signal_sleep_wake(); }, shift_clock(1'000'000), end_any_wait()});
    delay_seconds(1000);
    EXPECT_EQ(steps_run(), 2u);
}

TEST_F(Waits, DelayKeepsTheTimeWaitedWhenTheClockGoesBackwards) {
    // 900 s waited, then the clock jumps back far before the start: 100 s more must do.
    install_script(
        {shift_clock(900'000), shift_clock(-5'000'000), shift_clock(100'000), end_any_wait()});
    delay_seconds(1000);
    EXPECT_EQ(steps_run(), 3u);
}

// ---------------------------------------------------------------------------------------
// limit_rate
// ---------------------------------------------------------------------------------------

// A rate whose period is 50 s, so that the clock seam alone decides how a call ends.
constexpr double SLOW_RATE = 0.02;

TEST_F(Waits, LimitRateAcceptsOnlyRatesWithPeriodsUpToAMinute) {
    struct Case {
        double rate;
        ErrorCode error;
    };
    // clang-format off
    const Case cases[] = {
        // rate                                        error
        {30,                                           0},
        {SLOW_RATE,                                    0},
        {std::numeric_limits<double>::infinity(),      0},
        {0.0166,                                       5},  // a period of 60.24 s
        {0,                                            5},
        {-30,                                          5},
        {std::numeric_limits<double>::quiet_NaN(),     5},
    };
    // clang-format on
    for (const Case& c : cases) {
        pending_error = 0;
        limit_rate_reset();
        install_script({end_any_wait()});
        limit_rate(c.rate);
        EXPECT_EQ(pending_error, c.error) << c.rate;
        EXPECT_EQ(steps_run(), 0u) << c.rate;
    }
}

TEST_F(Waits, LimitRateFirstCallReturnsAtOnce) {
    install_script({end_any_wait()});
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 0u);
}

TEST_F(Waits, LimitRateSleepsOutTheRestOfThePeriod) {
    limit_rate(SLOW_RATE);
    install_script({shift_clock(20'000), shift_clock(20'000), shift_clock(20'000), end_any_wait()});
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 3u);
}

TEST_F(Waits, LimitRateRestartsThePeriodWhenFarBehind) {
    limit_rate(SLOW_RATE);
    clock_seam_shift_ms(90'000);  // 40 s late
    install_script({end_any_wait()});
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 0u) << "a late call waits";
    // Counted from the restart, 30 s of the new period have passed; counted from the old
    // beat, the period would be over already.
    clock_seam_shift_ms(30'000);
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 1u);
}

TEST_F(Waits, LimitRateRestartsThePeriodWhenTheClockGoesBackwards) {
    limit_rate(SLOW_RATE);
    clock_seam_shift_ms(-100'000);
    install_script({end_any_wait()});
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 0u) << "the call after the jump waits";
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 1u) << "the next call does not wait a full period";
}

TEST_F(Waits, LimitRateWaitsWhenTheFrameStartIsJustAheadOfTheClock) {
    // A call that slept out its period returns up to a millisecond before the next period
    // begins; the call after it must still wait that period out.
    limit_rate(SLOW_RATE);
    clock_seam_shift_ms(-1);
    install_script({end_any_wait()});
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 1u);
}

TEST_F(Waits, LimitRateStartsItsBeatAtClockZero) {
    clock_seam_set_ms(0);
    limit_rate(SLOW_RATE);
    install_script({end_any_wait()});
    limit_rate(SLOW_RATE);
    EXPECT_EQ(steps_run(), 1u) << "the second call is not another first call";
}

TEST_F(Waits, ClockFollowsTheProcessClock) {
    const int64_t before = clock_ms();
    clock_seam_shift_ms(5000);
    EXPECT_GE(clock_ms(), before + 5000);
}

// ---------------------------------------------------------------------------------------
// The exit sequence ends every wait (in a process of its own, since it ends the process)
// ---------------------------------------------------------------------------------------

std::atomic<bool> program_waiting{false};
std::string wait_under_test;

void waiting_program(int32_t /*argument*/) {
    platform_start_thread([] {
        while (!program_waiting)
            platform_sleep_ms(1);
        close_request.fetch_or(1);  // as the window's close button does
    });
    program_waiting = true;
    if (wait_under_test == "sleep") sleep_seconds(0, OMITTED);
    if (wait_under_test == "sleep_given") sleep_seconds(1'000'000, GIVEN);
    if (wait_under_test == "delay") delay_seconds(1'000'000);
    if (wait_under_test == "limit_rate") {
        limit_rate(SLOW_RATE);
        limit_rate(SLOW_RATE);
    }
    if (wait_under_test == "read_keys") {
        StrDesc* keys = read_keys(3);
        scenario_say("read_keys gave " + std::to_string(keys->length));
        string_free(keys);
    }
    scenario_say("wait returned");
    for (int32_t line = 1;; ++line) {
        platform_sleep_ms(1);
        statement_end(line);
    }
}

SCENARIO(wait_during_exit) {
    wait_under_test = args.at(0);
    run_runtime(waiting_program);
}

TEST(WaitsProcess, TheExitSequenceEndsEveryWait) {
    struct Case {
        const char* wait;
        bool returns;
    };
    // clang-format off
    const Case cases[] = {
        // wait           returns (else parks inside)
        {"sleep",         false},
        {"sleep_given",   false},
        {"delay",         false},
        {"limit_rate",    false},
        {"read_keys",     true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const ChildResult result = run_scenario("wait_during_exit", {c.wait});
        EXPECT_TRUE(result.exited) << c.wait << "\n" << result.output;
        EXPECT_EQ(result.exit_code, 0) << c.wait << "\n" << result.output;
        EXPECT_EQ(result.output.find("wait returned") != std::string::npos, c.returns)
            << c.wait << "\n"
            << result.output;
        if (c.returns) {
            EXPECT_NE(result.output.find("read_keys gave 0"), std::string::npos) << result.output;
        }
    }
}

}  // namespace

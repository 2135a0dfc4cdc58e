/*
 * Checks the timer table, the scan that decides which timers are due and the dispatch that runs
 * their handler routine. The fixture installs a handler routine that only counts calls in fired.
 * It can also start the real timer thread, which then scans on its own while the test thread
 * triggers dispatch by setting checkpoint_requested and calling statement_end. Clock shifts go
 * through the clock seam. Any started thread is stopped through the exit sequence in TearDown
 * before the next test begins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/events.h"
#include "runtime/core/lifecycle.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/thread.h"
#include "tests/core/core_fixture.h"

namespace {

class Timers : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        fired = 0;
        set_handler_routine([](int32_t, int64_t) { fired.fetch_add(1); });
    }

    void TearDown() override {
        stop_timer_thread();
        CoreTest::TearDown();
    }

    // An armed timer: interval in seconds, handler 1, on.
    static int32_t armed_timer(double interval) {
        const int32_t n = timer_new();
        timer_set(n, interval, 1, 0);
        timer_switch(n, SlotSwitch::ON);
        return n;
    }

    void start_timer_thread() {
        threads_started = 1;
        platform_start_thread(timer_thread_entry);
        thread_running = true;
    }

    void stop_timer_thread() {
        if (!thread_running) return;
        // Stopping sets the exit flag and wakes any sleeping scan, then polls every millisecond
        // until bit 2 of thread_exit_acks appears.
        exit_in_progress = 1;
        platform_wake_sleepers();
        while ((thread_exit_acks.load() & 2) == 0)
            platform_sleep_ms(1);
        thread_running = false;
    }

    // Polls predicate for up to a few seconds; timing-insensitive waits for the timer
    // thread's answer.
    template <typename Predicate>
    static bool eventually(Predicate predicate) {
        // The wait lasts about five seconds at most: 5000 sleeps of 1 ms, with one last check
        // after the final sleep.
        for (int n = 0; n < 5000; ++n) {
            if (predicate()) return true;
            platform_sleep_ms(1);
        }
        return predicate();
    }

    static inline std::atomic<int32_t> fired{0};
    bool thread_running = false;
};

TEST_F(Timers, ScanRules) {
    // Each case arms one timer with interval 1 s and last as given, scans at now.
    struct Case {
        const char* what;
        double last;
        double now;
        uint8_t state;
        double last_after;
        uint8_t pending_after;
    };
    // With an interval of 1, a last of 0 means no period has started yet, so the scan only records
    // now. A timer is due only when more than one interval has passed: 51.0 is not, but 51.001 is.
    // Firing moves last on by one interval, to 51.0. If more than a whole period has passed, as at
    // 55.5, last jumps to now instead.
    const Case cases[] = {
        {"first scan starts the period", 0, 50.0, SLOT_ON, 50.0, TIMER_IDLE},
        {"exactly one interval is not yet due", 50.0, 51.0, SLOT_ON, 50.0, TIMER_IDLE},
        {"just past one interval fires", 50.0, 51.001, SLOT_ON, 51.0, TIMER_DUE},
        {"a whole period behind restarts the period", 50.0, 55.5, SLOT_ON, 55.5, TIMER_DUE},
        {"a stopped timer still counts", 50.0, 51.5, SLOT_STOPPED, 51.0, TIMER_DUE},
        {"an off timer is ignored", 50.0, 60.0, SLOT_OFF, 50.0, TIMER_IDLE},
    };
    for (const Case& c : cases) {
        timer_table_init();
        TimerSlot& slot = timer_slot(0);
        slot.handler = 1;
        slot.interval = 1.0;
        slot.state = c.state;
        slot.last = c.last;
        checkpoint_requested = 0;
        timer_scan(c.now);
        EXPECT_DOUBLE_EQ(slot.last.load(), c.last_after) << c.what;
        EXPECT_EQ(slot.pending.load(), c.pending_after) << c.what;
        // A checkpoint is requested exactly when the scan marks the timer due.
        EXPECT_EQ(checkpoint_requested.load(), c.pending_after == TIMER_DUE ? 1 : 0) << c.what;
    }
}

TEST_F(Timers, PendingUnallocatedAndHandlerlessSlotsAreSkipped) {
    TimerSlot& slot = timer_slot(0);
    slot.interval = 1.0;
    slot.state = SLOT_ON;
    slot.last = 10.0;
    timer_scan(20.0);  // no handler
    EXPECT_EQ(slot.pending.load(), TIMER_IDLE);
    slot.handler = 1;
    slot.pending = TIMER_RUNNING;
    // A timer whose last event is still running is passed over, and so is a freed slot: last stays
    // at 10 although ten intervals have passed.
    timer_scan(20.0);
    EXPECT_DOUBLE_EQ(slot.last.load(), 10.0);
    slot.pending = TIMER_IDLE;
    slot.allocated = 0;
    timer_scan(20.0);
    EXPECT_DOUBLE_EQ(slot.last.load(), 10.0);
}

TEST_F(Timers, TheScanSleepsUntilTheEarliestTimerCanBeDue) {
    EXPECT_GE(timer_scan(1.0), 50000) << "with nothing armed the thread rests";
    const int32_t slow = armed_timer(2.0);
    const int32_t fast = armed_timer(0.05);
    timer_slot(slow).last = 10.0;
    timer_slot(fast).last = 10.0;
    // Due at the first millisecond past 10.05 s, 30 ms after 10.02 s.
    const int64_t wait_us = timer_scan(10.02);
    EXPECT_GT(wait_us, 29000);
    EXPECT_LE(wait_us, 32000);
}

TEST_F(Timers, DispatchRunsDueTimersAndWakesSleeps) {
    const int32_t n = armed_timer(1.0);
    timer_slot(n).pending = TIMER_DUE;
    sleep_wake = 0;
    // Dispatch runs the handler once, puts the slot back to idle and sets sleep_wake.
    dispatch_events();
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(timer_slot(n).pending.load(), TIMER_IDLE);
    EXPECT_EQ(sleep_wake.load(), 1);
}

TEST_F(Timers, BadTimerArgumentsAreIllegal) {
    // Only slot 0 exists before any timer_new, so slot 5 is out of range. A negative or NaN
    // interval raises the same error 5.
    timer_set(5, 1.0, 1, 0);
    EXPECT_EQ(pending_error, 5u);
    pending_error = 0;
    timer_set(0, -1.0, 1, 0);
    EXPECT_EQ(pending_error, 5u);
    pending_error = 0;
    timer_set(0, std::nan(""), 1, 0);
    EXPECT_EQ(pending_error, 5u);
    pending_error = 0;
    timer_free(0);  // slot 0 belongs to the runtime
    EXPECT_EQ(pending_error, 5u);
}

TEST_F(Timers, FreedSlotsAreReusedAndTheTableGrows) {
    const int32_t a = timer_new();
    const int32_t b = timer_new();
    // Numbering starts at 1 because slot 0 is kept by the runtime, so two new timers make three
    // slots.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(timer_slot_count(), 3);
    timer_free(a);
    // The freed number is handed out again rather than a new slot being added.
    EXPECT_EQ(timer_new(), a);
}

TEST_F(Timers, AnArmedTimerFiresEveryIntervalOnTheTimerThread) {
    armed_timer(0.02);
    start_timer_thread();
    // The thread only marks timers due; handlers run here, at the statement end the lambda
    // triggers, so fired climbs only while the polling goes on.
    ASSERT_TRUE(eventually([] {
        checkpoint_requested = 1;
        statement_end(0);
        return fired.load() >= 3;
    }));
}

TEST_F(Timers, AProgramHeldFiveSecondsFindsOneEventPendingNotFive) {
    const int32_t n = armed_timer(1.0);
    start_timer_thread();
    // The thread's first scan of the fresh timer sets last, which starts the period. Shifting the
    // clock before that would only start the period later.
    ASSERT_TRUE(eventually([&] { return timer_slot(n).last.load() != 0; })) << "period starts";

    // The timer falls due once while the program is held, then four more intervals pass.
    clock_seam_shift_ms(1001);
    ASSERT_TRUE(eventually([&] { return timer_slot(n).pending.load() == TIMER_DUE; }));
    const double fired_at = timer_slot(n).last.load();
    clock_seam_shift_ms(4000);
    platform_sleep_ms(20);
    EXPECT_EQ(timer_slot(n).pending.load(), TIMER_DUE) << "one event, waiting for the program";
    EXPECT_DOUBLE_EQ(timer_slot(n).last.load(), fired_at) << "a pending timer is left alone";

    checkpoint_requested = 1;
    statement_end(0);
    EXPECT_EQ(fired.load(), 1) << "one event, not five";

    // Handled four seconds late: the next scan fires once more at once and restarts the
    // period from that moment.
    ASSERT_TRUE(eventually([&] { return timer_slot(n).pending.load() == TIMER_DUE; }));
    const double now = static_cast<double>(platform_clock_ms()) * 0.001;
    // The 0.5 s margin absorbs how long the thread took to rescan after the handler ran.
    EXPECT_NEAR(timer_slot(n).last.load(), now, 0.5);
    checkpoint_requested = 1;
    statement_end(0);
    EXPECT_EQ(fired.load(), 2);
}

TEST_F(Timers, TheTableGrowsUnderTheHandshakeWhileTheThreadScans) {
    start_timer_thread();
    for (int32_t round = 0; round < 200; ++round) {
        // Each timer_new can grow the table while the thread is scanning it. Once the loop ends,
        // no handshake may be left open.
        const int32_t n = timer_new();
        timer_set(n, 0.001, 1, 0);
        timer_switch(n, SlotSwitch::ON);
        checkpoint_requested = 1;
        statement_end(0);
    }
    // Slot 0 plus the 200 new ones.
    EXPECT_GE(timer_slot_count(), 201);
    EXPECT_EQ(timer_handshake.load(), 0);
    ASSERT_TRUE(eventually([] {
        checkpoint_requested = 1;
        statement_end(0);
        return fired.load() >= 200;
    }));
}

TEST_F(Timers, TheTimerThreadAcknowledgesTheExitSequence) {
    start_timer_thread();
    exit_in_progress = 1;
    platform_wake_sleepers();
    EXPECT_TRUE(eventually([] { return (thread_exit_acks.load() & 2) != 0; }));
    // The thread has already acknowledged the exit, so TearDown must not run the exit sequence
    // again.
    thread_running = false;
}

}  // namespace

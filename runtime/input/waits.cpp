// The program's waits: sleeping for seconds or until a key, a fixed delay, and the
// frame-rate limiter, all measured on the process millisecond clock.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "runtime/core/checkpoint.h"
#include "runtime/core/errors.h"
#include "runtime/core/events.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/waits.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/thread.h"

namespace {

// Long waits poll in steps of this length, running the checkpoint between steps so that
// pausing, stopping and event handlers keep working while the program waits.
constexpr int32_t POLL_MS = 9;
// A rest shorter than this is slept in one piece and ends the wait.
constexpr int64_t FINAL_SLEEP_BELOW_MS = 10;
constexpr double DELAY_MAX_SECONDS = 2147483.647;
constexpr double RATE_PERIOD_MAX_MS = 60000;
// How far past its period a frame may end before the limiter stops trying to catch up.
constexpr double RATE_CATCH_UP_MS = 16;
// How far the frame start may lie ahead of the clock without the clock having gone
// backwards: the final sleep of a period counts whole milliseconds, truncated (and the
// fractional period's arithmetic can round that down by one more), so a call that slept
// out its period may return up to a millisecond and a rounding error before the next
// period begins.
constexpr double FRAME_START_AHEAD_MS = 2;

// When the limiter's current frame period began, in clock_ms units, and whether it has
// begun at all: a separate flag, because 0 is a real reading of the clock in the first
// millisecond of the process (and anywhere under the test seam). Program thread only.
double frame_start_ms = 0;
bool frame_started = false;

// One poll step: up to POLL_MS, cut short when another thread notifies the wake word
// after seen was read (a key press, a timer falling due, the exit sequence), so that the
// wait reacts at once. Every caller re-checks its conditions afterwards.
void poll_step(uint32_t seen) {
    platform_wait_for_wake(seen, int64_t{POLL_MS} * 1000);
}

// What is left of a wait, whole milliseconds, never below 1.
int64_t remaining_ms(double target_ms, double elapsed_ms) {
    return std::max<int64_t>(static_cast<int64_t>(target_ms - elapsed_ms), 1);
}

void sleep_final(int64_t ms) {
    platform_sleep_ms(static_cast<int32_t>(ms));
}

}  // namespace

int64_t clock_ms() {
    return platform_clock_ms();
}

void sleep_seconds(int32_t seconds, Given seconds_given) {
    if (error_pending()) return;
    // Only a key pressed from now on ends the sleep, not one that came before it.
    sleep_wake.store(0, std::memory_order_release);
    const int64_t start_ms = seconds_given ? clock_ms() : 0;
    const int64_t target_ms = seconds_given ? int64_t{seconds} * 1000 : 0;
    for (;;) {
        const uint32_t seen = platform_wake_sequence();
        statement_checkpoint(0);
        if (sleep_wake.load(std::memory_order_acquire) != 0) return;
        if (exit_in_progress.load(std::memory_order_acquire) != 0) return;
        if (target_ms <= 0) {
            poll_step(seen);  // no time given: wait for a key however long it takes
            continue;
        }
        const int64_t now_ms = clock_ms();
        if (now_ms < start_ms) return;
        const int64_t elapsed_ms = now_ms - start_ms;
        if (elapsed_ms >= target_ms) return;
        const int64_t rest_ms = remaining_ms(static_cast<double>(target_ms), elapsed_ms);
        if (rest_ms < FINAL_SLEEP_BELOW_MS) {
            sleep_final(rest_ms);
            return;
        }
        poll_step(seen);
    }
}

void delay_seconds(double seconds) {
    int64_t start_ms = clock_ms();
    if (error_pending()) return;
    // Written so that a value that is not a number fails the test too.
    if (!(seconds >= 0 && seconds <= DELAY_MAX_SECONDS)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const double target_ms = seconds * 1000;
    int64_t previous_ms = start_ms;
    for (;;) {
        const uint32_t seen = platform_wake_sequence();
        const int64_t now_ms = clock_ms();
        // A clock that jumped back before the start would otherwise make the delay wait
        // out the jump too; the time already waited keeps counting instead.
        if (now_ms - start_ms < 0) start_ms = now_ms - (previous_ms - start_ms);
        previous_ms = now_ms;
        const int64_t elapsed_ms = now_ms - start_ms;
        if (static_cast<double>(elapsed_ms) >= target_ms) return;
        const int64_t rest_ms = remaining_ms(target_ms, static_cast<double>(elapsed_ms));
        if (rest_ms < FINAL_SLEEP_BELOW_MS) {
            sleep_final(rest_ms);
            return;
        }
        poll_step(seen);
        statement_checkpoint(0);
    }
}

void limit_rate(double rate) {
    if (error_pending()) return;
    // Written so that a rate that is not a number fails the test too.
    if (!(rate > 0)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const double period_ms = 1000 / rate;
    if (period_ms > RATE_PERIOD_MAX_MS) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    for (;;) {
        const uint32_t seen = platform_wake_sequence();
        const double now_ms = static_cast<double>(clock_ms());
        // The first call, and a clock that went backwards, start a period without waiting.
        // A frame start just ahead of the clock is the normal case after a call that slept
        // out its period; taking it for a backwards clock would let every other call
        // through without waiting, doubling the rate.
        if (!frame_started || frame_start_ms - now_ms >= FRAME_START_AHEAD_MS) {
            frame_start_ms = now_ms;
            frame_started = true;
            return;
        }
        const double elapsed_ms = now_ms - frame_start_ms;
        if (elapsed_ms < period_ms) {
            const int64_t rest_ms = remaining_ms(period_ms, elapsed_ms);
            if (rest_ms < FINAL_SLEEP_BELOW_MS) {
                sleep_final(rest_ms);
                frame_start_ms += period_ms;
                return;
            }
            poll_step(seen);
            statement_checkpoint(0);
            continue;
        }
        // The period is over already. A caller only slightly late keeps the even beat; one
        // that fell further behind starts afresh rather than racing to catch up.
        if (elapsed_ms > period_ms + RATE_CATCH_UP_MS) {
            frame_start_ms = now_ms;
        } else {
            frame_start_ms += period_ms;
        }
        return;
    }
}

void limit_rate_reset() {
    frame_start_ms = 0;
    frame_started = false;
}

// Windows backend of the thread layer: std::thread, Sleep and a wake word waited on with
// WaitOnAddress.
#include <windows.h>

#include <atomic>
#include <thread>

#include "runtime/platform/thread.h"

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "WaitOnAddress compares a plain 32-bit word");

std::atomic<uint32_t> wake_word{0};

// The longest a zero-length sleep gives the processor up for; see thread_linux.cpp. The
// system's waits count whole milliseconds.
constexpr int64_t ZERO_SLEEP_US = 4000;

void* wake_word_address() {
    return reinterpret_cast<void*>(&wake_word);
}

}  // namespace

void platform_start_thread(void (*entry)()) {
    std::thread(entry).detach();
}

void platform_sleep_ms(int32_t ms) {
    if (ms <= 0) {
        platform_wait_for_wake(platform_wake_sequence(), ZERO_SLEEP_US);
        return;
    }
    Sleep(static_cast<DWORD>(ms));
}

void platform_sleep_zero_since(uint32_t seen) {
    platform_wait_for_wake(seen, ZERO_SLEEP_US);
}

uint32_t platform_wake_sequence() {
    return wake_word.load(std::memory_order_acquire);
}

void platform_wait_for_wake(uint32_t seen, int64_t timeout_us) {
    if (timeout_us <= 0) return;
    // Rounded up: a wait asked for less than a millisecond still gives the processor up.
    const int64_t timeout_ms = (timeout_us + 999) / 1000;
    const DWORD wait_ms = timeout_ms >= static_cast<int64_t>(INFINITE)
                              ? INFINITE - 1
                              : static_cast<DWORD>(timeout_ms);
    // An early return is harmless: every caller re-checks its own flags afterwards.
    WaitOnAddress(wake_word_address(), &seen, sizeof seen, wait_ms);
}

void platform_wake_sleepers() {
    wake_word.fetch_add(1, std::memory_order_release);
    WakeByAddressAll(wake_word_address());
}

// Linux backend of the arithmetic settings: the x87 control word and SIGFPE.
#include <csignal>
#include <ctime>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

#include "runtime/platform/arithmetic.h"
#include "runtime/platform/thread.h"

namespace {

std::atomic<int32_t>* fault_flag = nullptr;

void on_sigfpe(int /*signal*/) {
    // Only async-signal-safe steps: a lock-free store, the wake word's system call and
    // sleeping. Returning would run the faulting instruction again.
    if (fault_flag != nullptr) fault_flag->store(1, std::memory_order_release);
    platform_wake_sleepers();
    for (;;) {
        const timespec hold{1, 0};
        nanosleep(&hold, nullptr);
    }
}

}  // namespace

void platform_select_extended_precision() {
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t control;
    _FPU_GETCW(control);
    control = (control & ~_FPU_EXTENDED) | _FPU_EXTENDED;
    _FPU_SETCW(control);
#endif
}

void platform_trap_arithmetic_faults(std::atomic<int32_t>* fault) {
    fault_flag = fault;
    struct sigaction action {};
    action.sa_handler = on_sigfpe;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}

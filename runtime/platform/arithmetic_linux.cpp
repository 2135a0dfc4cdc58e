// Linux backend of the arithmetic settings: the x87 control word and SIGFPE.
#include <csignal>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

#include "runtime/platform/arithmetic.h"

namespace {

void (*arithmetic_fault_handler)() = nullptr;

void on_sigfpe(int /*signal*/) {
    // The trap comes from the faulting instruction itself, on the thread that ran it, so
    // the handler runs as that thread's next step; returning would run the instruction
    // again.
    if (arithmetic_fault_handler != nullptr) arithmetic_fault_handler();
    std::signal(SIGFPE, SIG_DFL);
    std::raise(SIGFPE);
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

void platform_on_arithmetic_fault(void (*handler)()) {
    arithmetic_fault_handler = handler;
    struct sigaction action {};
    action.sa_handler = on_sigfpe;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}

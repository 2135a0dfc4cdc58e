// Windows backend of the arithmetic settings: the x87 control word, and a vectored
// exception handler for the processor's arithmetic faults together with the C library's
// SIGFPE, which its own floating-point checks and raise() report through.
#include <windows.h>

#include <csignal>

#include "runtime/platform/arithmetic.h"
#include "runtime/platform/thread.h"

namespace {

std::atomic<int32_t>* fault_flag = nullptr;

// The x87 precision-control field and its value for the 64-bit mantissa.
constexpr uint16_t PRECISION_CONTROL_MASK = 0x0300;
constexpr uint16_t PRECISION_EXTENDED = 0x0300;

bool arithmetic_fault(DWORD code) {
    switch (code) {
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_STACK_CHECK:
            return true;
        default:
            return false;
    }
}

// Going on would run the faulting instruction again: the thread is held here for good and
// another thread sees the flag and ends the process.
[[noreturn]] void report_fault_and_hold() {
    fault_flag->store(1, std::memory_order_release);
    platform_wake_sleepers();
    for (;;)
        Sleep(1000);
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    if (fault_flag == nullptr || !arithmetic_fault(exception->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    report_fault_and_hold();
}

void on_sigfpe(int /*signal*/) {
    if (fault_flag != nullptr) report_fault_and_hold();
}

}  // namespace

void platform_select_extended_precision() {
#if defined(__i386__) || defined(__x86_64__)
    uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    control = static_cast<uint16_t>((control & ~PRECISION_CONTROL_MASK) | PRECISION_EXTENDED);
    __asm__ __volatile__("fldcw %0" : : "m"(control));
#endif
}

void platform_trap_arithmetic_faults(std::atomic<int32_t>* fault) {
    fault_flag = fault;
    static const bool installed = [] {
        // First in the chain: the C library's own filter would end the process quietly.
        AddVectoredExceptionHandler(1, on_exception);
        std::signal(SIGFPE, on_sigfpe);
        return true;
    }();
    (void)installed;
}

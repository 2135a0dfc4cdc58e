// Windows backend of the clocks: the performance counter, the system time and the C
// library's local-time conversion, which honours TZ as the Linux one does.
#include <windows.h>

#include <ctime>

#include "runtime/platform/private/clock_backend.h"

namespace {

int64_t counter_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace

int64_t host_monotonic_ms() {
    // Read once: the clock is first read during static initialisation.
    static const int64_t frequency = counter_frequency();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency;
}

int64_t host_calendar_seconds() {
    const __time64_t now = _time64(nullptr);
    return now == static_cast<__time64_t>(-1) ? -1 : static_cast<int64_t>(now);
}

bool host_local_time(int64_t calendar_seconds, LocalTime* local) {
    const __time64_t when = static_cast<__time64_t>(calendar_seconds);
    tm parts{};
    if (_localtime64_s(&parts, &when) != 0) return false;
    local->hour = parts.tm_hour;
    local->minute = parts.tm_min;
    local->second = parts.tm_sec;
    local->year = parts.tm_year + 1900;
    local->month = parts.tm_mon + 1;
    local->day = parts.tm_mday;
    return true;
}

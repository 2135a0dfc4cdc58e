// POSIX backend of the clocks: CLOCK_MONOTONIC, time() and localtime_r.
#include <ctime>

#include "runtime/platform/private/clock_backend.h"

int64_t host_monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t host_calendar_seconds() {
    time_t now = time(nullptr);
    return now == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(now);
}

bool host_local_time(int64_t calendar_seconds, LocalTime* local) {
    time_t when = static_cast<time_t>(calendar_seconds);
    tm parts{};
    if (localtime_r(&when, &parts) == nullptr) return false;
    local->hour = parts.tm_hour;
    local->minute = parts.tm_min;
    local->second = parts.tm_sec;
    local->year = parts.tm_year + 1900;
    local->month = parts.tm_mon + 1;
    local->day = parts.tm_mday;
    return true;
}

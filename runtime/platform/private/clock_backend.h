// The host's clocks, under the seams of clock.cpp.
#pragma once

#include <cstdint>

#include "runtime/platform/clock.h"

// Milliseconds of a clock that never goes backwards, from any fixed start.
int64_t host_monotonic_ms();

// Seconds of the calendar clock since 1970; -1 when the clock fails.
int64_t host_calendar_seconds();

// A calendar second as local time (honouring TZ); false when that fails.
bool host_local_time(int64_t calendar_seconds, LocalTime* local);

// Clocks of the server: the 32-bit millisecond tick that drives every timer,
// the high-resolution counter that measures frame time, and the microsecond
// clock used for profiling. All of them are monotonic.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start; wraps every 49.7 days, so callers
// compare ticks by their difference only.
uint32_t PlatformGetTickCount();

// Counts per second of PlatformGetPerformanceCounter.
uint64_t PlatformGetPerformanceFrequency();
uint64_t PlatformGetPerformanceCounter();

// Microseconds since the process first read this clock: the one time base
// of the transport's timers and of the server's profiling.
uint64_t PlatformGetTimeUS();

// Tests replace the millisecond tick to drive timers across the 32-bit wrap
// without sleeping. A null source restores the system clock.
typedef uint32_t (*TickSource)();
void PlatformSetTickSourceForTest(TickSource source);

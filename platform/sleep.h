// Suspends the calling thread.
#pragma once

#include <cstdint>

// Sleeps at least ms milliseconds; a signal that arrives meanwhile does not
// cut the sleep short.
void PlatformSleepMs(uint32_t ms);

#include "platform/sleep.h"

#include <errno.h>
#include <time.h>

void PlatformSleepMs(uint32_t ms) {
    timespec remaining;
    remaining.tv_sec = ms / 1000;
    remaining.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A console signal interrupts the sleep; the frame's sleep still completes.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

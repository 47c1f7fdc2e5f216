#include "platform/ticks.h"

#include <time.h>

#include <atomic>

namespace {

std::atomic<TickSource> g_tickSource{nullptr};

uint64_t MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying so the product is 64-bit: 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

uint32_t PlatformGetTickCount() {
    TickSource source = g_tickSource.load(std::memory_order_relaxed);
    if (source != nullptr) {
        return source();
    }
    // Truncation to 32 bits is the wrap every 49.7 days that callers expect.
    return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000ull);
}

uint64_t PlatformGetPerformanceFrequency() {
    // Must match the unit of PlatformGetPerformanceCounter, which counts nanoseconds.
    return 1000000000ull;
}

uint64_t PlatformGetPerformanceCounter() {
    return MonotonicNanoseconds();
}

uint64_t PlatformGetTimeUS() {
    // Counted from the first read, so that the transport's 32-bit
    // millisecond times, taken from this clock, start near zero.
    static const uint64_t s_nOrigin = MonotonicNanoseconds();
    return (MonotonicNanoseconds() - s_nOrigin) / 1000ull;
}

void PlatformSetTickSourceForTest(TickSource source) {
    g_tickSource.store(source, std::memory_order_relaxed);
}

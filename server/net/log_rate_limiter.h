#pragma once

#include <cstdint>

// Lets at most a fixed number of lines through per time window and counts
// the rest, so that a flood of bad input cannot flood the log. Time is
// passed in, as millisecond ticks compared by their difference.
class CLogRateLimiter {
public:
    CLogRateLimiter(uint32_t linesPerWindow, uint32_t windowMs);

    // True when a line may be written at tick now.
    bool Allow(uint32_t now);
    // Lines refused since the last call, reset by the call; the caller
    // reports them once the next window lets a line through.
    uint32_t TakeSuppressedCount();

private:
    uint32_t m_nLinesPerWindow;
    uint32_t m_nWindowMs;
    uint32_t m_nWindowStart;
    uint32_t m_nLinesInWindow;
    uint32_t m_nSuppressed;
    bool m_bStarted;
};

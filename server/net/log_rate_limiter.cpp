/*
 * Keeps one window that no timer closes: the first call to Allow at or past its end opens the
 * next, starting at that call's tick.
 */
#include "server/net/log_rate_limiter.h"

CLogRateLimiter::CLogRateLimiter(uint32_t linesPerWindow, uint32_t windowMs)
    : m_nLinesPerWindow(linesPerWindow),
      m_nWindowMs(windowMs),
      m_nWindowStart(0),
      m_nLinesInWindow(0),
      m_nSuppressed(0),
      m_bStarted(false) {}

bool CLogRateLimiter::Allow(uint32_t now) {
    // Unsigned subtraction survives the tick wrapping: start 4294967290 and now 10 give 16.
    if (!m_bStarted || now - m_nWindowStart >= m_nWindowMs) {
        m_bStarted = true;
        m_nWindowStart = now;
        m_nLinesInWindow = 0;
    }
    if (m_nLinesInWindow < m_nLinesPerWindow) {
        m_nLinesInWindow++;
        return true;
    }
    m_nSuppressed++;
    return false;
}

uint32_t CLogRateLimiter::TakeSuppressedCount() {
    uint32_t n = m_nSuppressed;
    m_nSuppressed = 0;
    return n;
}

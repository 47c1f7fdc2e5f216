/*
 * Works out a glide's end, progress and remaining time from tick differences.
 */
#include "server/entities/motion_timer.h"

void CMotionTimer::Start(uint32_t now, int32_t ms) {
    uint32_t nLength = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    m_nStart = now;
    m_nLast = now;
    m_nEnd = now + nLength;
    m_bRunning = nLength > 0;
}

void CMotionTimer::Stop() {
    m_bRunning = false;
    m_nStart = 0;
    m_nEnd = 0;
    m_nLast = 0;
}

bool CMotionTimer::HasEnded(uint32_t now) const {
    // Read as signed, the difference survives the wrap: with end 5 and now 0xFFFFFFFB it is -10,
    // so not ended.
    return static_cast<int32_t>(now - m_nEnd) >= 0;
}

float CMotionTimer::Fraction(uint32_t now) const {
    return static_cast<float>(now - m_nStart) / static_cast<float>(m_nEnd - m_nStart);
}

uint32_t CMotionTimer::Remaining(uint32_t now) const {
    return m_bRunning && !HasEnded(now) ? m_nEnd - now : 0;
}

// The world state's flags, bounds and game clock.
#include "server/core/world_state.h"

namespace {
constexpr uint32_t kClockBroadcastPeriodMs = 10000;
constexpr uint32_t kMinutesPerHour = 60;
constexpr uint32_t kHoursPerDay = 24;
}  // namespace

bool CWorldState::SetWorldFlag(uint32_t mask, uint8_t on) {
    if (TestWorldFlag(mask) == (on != 0)) {
        return false;
    }
    if (on != 0) {
        m_WorldSettings.m_nWorldFlags |= mask;
    } else {
        m_WorldSettings.m_nWorldFlags &= ~mask;
    }
    return true;
}

void CWorldState::SetWorldBounds(float maxX, float minX, float maxY, float minY) {
    m_fBounds[0] = maxX;
    m_fBounds[1] = minX;
    m_fBounds[2] = maxY;
    m_fBounds[3] = minY;
}

void CWorldState::SetTimeRate(uint32_t ms, uint32_t now) {
    m_nTimeRate = ms;
    m_Clock.m_nTimeRate16 = static_cast<uint16_t>(ms & 0xFFFF);
    m_nClockBase = now;
}

bool CWorldState::AdvanceClock(uint32_t now) {
    if (m_nTimeRate == 0) {
        return false;
    }
    uint32_t minutes = (now - m_nClockBase) / m_nTimeRate;
    if (minutes == 0) {
        return false;
    }
    // The remainder carries over to the next frame.
    m_nClockBase += minutes * m_nTimeRate;
    uint32_t total = m_Clock.m_nMinute + minutes;
    m_Clock.m_nHour =
        static_cast<uint8_t>((m_Clock.m_nHour + total / kMinutesPerHour) % kHoursPerDay);
    m_Clock.m_nMinute = static_cast<uint8_t>(total % kMinutesPerHour);
    return true;
}

bool CWorldState::IsClockBroadcastDue(uint32_t now) const {
    return now - m_nLastClockBroadcast > kClockBroadcastPeriodMs;
}

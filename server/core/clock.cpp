// The game clock: whole game minutes counted from a base tick at the time
// rate, sent to all at most about every ten seconds and at every change.
#include "server/core/server.h"
#include "server/core/world_messages.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"

namespace {
constexpr uint32_t kClockBroadcastPeriodMs = 10000;
constexpr uint32_t kMinutesPerHour = 60;
constexpr uint32_t kHoursPerDay = 24;
}  // namespace

void CServer::SetHour(uint8_t hour) {
    m_Clock.m_nHour = hour;
    SendClock(nullptr);
}

void CServer::SetMinute(uint8_t minute) {
    m_Clock.m_nMinute = minute;
    SendClock(nullptr);
}

void CServer::SetClockByte0(uint8_t value) {
    m_Clock.m_nClockByte0 = value;
    SendClock(nullptr);
}

void CServer::SetTimeRate(uint32_t ms) {
    // The fraction of a minute already elapsed is dropped.
    m_nTimeRate = ms;
    m_Clock.m_nTimeRate16 = static_cast<uint16_t>(ms & 0xFFFF);
    m_nClockBase = m_nTick;
    SendClock(nullptr);
}

void CServer::UpdateClock() {
    if (m_nTimeRate == 0) {
        return;
    }
    uint32_t minutes = (m_nTick - m_nClockBase) / m_nTimeRate;
    if (minutes == 0) {
        return;
    }
    // The remainder carries over to the next frame.
    m_nClockBase += minutes * m_nTimeRate;
    uint32_t total = m_Clock.m_nMinute + minutes;
    m_Clock.m_nHour =
        static_cast<uint8_t>((m_Clock.m_nHour + total / kMinutesPerHour) % kHoursPerDay);
    m_Clock.m_nMinute = static_cast<uint8_t>(total % kMinutesPerHour);
    if (m_nTick - m_nLastClockBroadcast > kClockBroadcastPeriodMs) {
        SendClock(nullptr);
    }
}

void CServer::SendClock(CPlayer* player) {
    COutgoingMessage message(ServerMessage::ClockUpdate);
    WriteBlock(message.Stream(), m_Clock);
    SendWorldMessage(player, message);
    if (player == nullptr) {
        m_nLastClockBroadcast = m_nTick;
    }
}

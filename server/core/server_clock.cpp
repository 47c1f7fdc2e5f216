// The server object's game clock: sent to all at every change and, as the
// world state counts its minutes, at most about every ten seconds.
#include "server/core/server.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"

void CServer::SetHour(uint8_t hour) {
    m_World.m_Clock.m_nHour = hour;
    SendClock(nullptr);
}

void CServer::SetMinute(uint8_t minute) {
    m_World.m_Clock.m_nMinute = minute;
    SendClock(nullptr);
}

void CServer::SetClockByte0(uint8_t value) {
    m_World.m_Clock.m_nClockByte0 = value;
    SendClock(nullptr);
}

void CServer::SetTimeRate(uint32_t ms) {
    m_World.SetTimeRate(ms, m_nTick);
    SendClock(nullptr);
}

void CServer::UpdateClock() {
    if (m_World.AdvanceClock(m_nTick) && m_World.IsClockBroadcastDue(m_nTick)) {
        SendClock(nullptr);
    }
}

void CServer::SendClock(CPlayer* player) {
    COutgoingMessage message(ServerMessage::ClockUpdate);
    WriteBlock(message.Stream(), m_World.m_Clock);
    SendWorldMessage(player, message);
    if (player == nullptr) {
        m_World.m_nLastClockBroadcast = m_nTick;
    }
}

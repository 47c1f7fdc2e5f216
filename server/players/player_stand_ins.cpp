// The smallest forms of player operations that the on-foot intake and the
// hit records own and that the vehicle paths call: activity, the sequence
// acknowledgement, the speed history and the explosion message. Each does
// what its owner's full form does for the vehicle paths.
#include "base/position_clamp.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_server_hooks.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr int kSpeedSamples = 5;
constexpr uint32_t kNoResponsibleKey = 0xFFFFFFFF;

}  // namespace

void CPlayer::MarkActive() {
    m_nLastSyncTick = Now();
    if (m_bAway == 0) {
        return;
    }
    m_bAway = 0;
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnPlayerAwayChange(this, 0);
    }
}

void CPlayer::AcknowledgeSequence(uint32_t sequence) {
    if (sequence > m_nAckedSequence) {
        m_nAckedSequence = sequence;
    }
}

void CPlayer::PushSpeedSample(CVector speed) {
    CVector sum;
    for (int i = 0; i < kSpeedSamples - 1; i++) {
        m_avSpeedHistory[i] = m_avSpeedHistory[i + 1];
        sum += m_avSpeedHistory[i];
    }
    m_avSpeedHistory[kSpeedSamples - 1] = speed;
    sum += speed;
    m_vAverageSpeed = sum / 5.0f;
}

// The weapon and ammunition check belongs to the on-foot intake; until it
// is here a reported weapon is not taken, so that nothing unchecked is
// stored or relayed.
void CPlayer::TakeReportedWeapon(uint8_t /*weapon*/, uint16_t /*ammo*/) {}

void CPlayer::SendExplosion(uint8_t type, float x, float y, float z, CPlayer* responsible,
                            uint8_t flag, uint16_t vehicleId) {
    if (IsMarkedForDeletion()) {
        return;
    }
    COutgoingMessage message(ServerMessage::Explosion);
    message.Write(type);
    message.Write(x);
    message.Write(y);
    message.Write(z);
    message.Write(responsible != nullptr ? responsible->GetKey() : kNoResponsibleKey);
    message.Write(flag);
    message.Write(vehicleId);
    g_pNetwork->SendToPlayer(m_nId, message);
}

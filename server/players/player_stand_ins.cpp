// The smallest forms of player operations that the on-foot intake and the
// player setters own and that the vehicle paths call: activity, the stored
// position, the speed history, slot 0, the position set with notice and the
// explosion message. Each does what its owner's full form does for the
// vehicle paths; the weapon and ammunition check is the on-foot intake's
// and is not made here.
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

uint32_t CPlayer::Now() const {
    const PlayerServerHooks* server = Pool()->GetServerHooks();
    return server != nullptr ? server->pfnGetTickTime() : 0;
}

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

void CPlayer::StorePosition(float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vPosition = CVector(x, y, z);
    ClampPosition(&m_vPosition);
    if (m_pGrid != nullptr) {
        m_pGrid->Move(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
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

void CPlayer::SelectSlotZero() {
    m_nWeaponSlot = 0;
    m_nWeapon = m_anWeapons[0];
    m_nAmmo = m_anAmmo[0];
}

void CPlayer::CheckWeapons() {}

void CPlayer::SetPosition(float x, float y, float z, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    StorePosition(x, y, z);
    if (!send) {
        return;
    }
    if (CStreamer* streamer = GetStreamer()) {
        streamer->RefreshPlayer(this);
    }
    if (m_nVehicleState != VEHICLE_ENTRY_NONE) {
        LeaveVehicle(true);
    }
    COutgoingMessage message(ServerMessage::PlayerPosition);
    WriteBlock(message.Stream(), m_vPosition);
    g_pNetwork->SendToPlayer(m_nId, message);
    ResetToOnFoot(0.0f);
}

void CPlayer::SetPositionVector(const CVector* position, bool send) {
    SetPosition(position->x, position->y, position->z, send);
}

void CPlayer::ResetToOnFoot(float zOffset) {
    if (IsMarkedForDeletion()) {
        return;
    }
    LeaveVehicle(true);
    m_nAction = 0;
    SelectSlotZero();
    m_vSpeed = CVector();
    StorePosition(m_vPosition.x, m_vPosition.y, m_vPosition.z + zOffset);
    m_nPendingSync = PENDING_SYNC_ON_FOOT;
    SetState(PLAYER_STATE_ON_FOOT);
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnPlayerUpdate(this, 0);
    }
}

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

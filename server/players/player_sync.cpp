// The player's sync intake: what an accepted on-foot or aim record stores,
// the checks of reported health, armour and weapons against what the server
// granted, and the events the changes raise. A check that fails marks the
// player for a kick, which the pool's pass carries out later in the frame.
#include <cstdarg>
#include <cstdio>

#include "base/position_clamp.h"
#include "server/players/player.h"
#include "server/players/player_server_hooks.h"
#include "server/players/stand_base.h"
#include "server/players/sync_records.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"

namespace {

// While this flag of the player's flag word is clear, the on-foot key bit
// below is not kept.
constexpr uint16_t FLAG_KEEP_ON_FOOT_KEY = 0x0040;
constexpr uint16_t KEY_ON_FOOT_GUARDED = 0x0200;
constexpr uint8_t kStatusBit0 = 0x01;
constexpr uint8_t kStatusBit1 = 0x02;

}  // namespace

uint32_t CPlayer::NextSequence(uint32_t kind) {
    return m_Sequence.Next(kind, Now());
}

bool CPlayer::IsInStep(uint32_t kind) const {
    return m_Sequence.IsInStep(kind, Now());
}

void CPlayer::MarkActive() {
    m_nLastSyncTick = Now();
    if (m_bAway == 0) {
        return;
    }
    m_bAway = 0;
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerAwayChange(EventOf(this), 0);
    }
}

void CPlayer::ProcessOnFootSync(const OnFootSyncRecord* record, bool raiseUpdate) {
    MarkActive();
    // While an entry request is granted, the client is getting into a
    // vehicle and its on-foot records are stale.
    if (!IsSpawned() || m_Entry.IsGranted()) {
        return;
    }
    // A report on foot from a seated player: it got out.
    if (m_Entry.GetVehicleId() != 0 && m_Entry.GetState() == VEHICLE_ENTRY_SEATED) {
        LeaveVehicle(true);
    }
    TakeStandingPosition(record->vPosition, record->nStandingOn);
    m_fHeading = record->fHeading;
    m_vSpeed = record->vSpeed;
    TakeKeys(record->nKeys);
    CheckGranted(SEQUENCE_HEALTH, record->nHealth, &m_nHealth,
                 "Kicking player '%s' (%d), health increased from %d to %d.");
    CheckGranted(SEQUENCE_ARMOUR, record->nArmour, &m_nArmour,
                 "Kicking player '%s' (%d), armour increased from %d to %d.");
    TakeAction(record->nAction);
    m_nFootExtra = record->nExtra;
    TakeStatusBits(record->nStatusBits);
    CheckWeapons(record->nWeapon, record->nAmmo);
    m_nPendingSync = PENDING_SYNC_ON_FOOT;
    SetState(PLAYER_STATE_ON_FOOT);
    if (raiseUpdate && GetPlugins() != nullptr) {
        GetPlugins()->OnPlayerUpdate(EventOf(this), 0);
    }
}

void CPlayer::ProcessAimSync(const OnFootSyncRecord* onFoot, const AimSyncRecord* aim) {
    MarkActive();
    if (!IsSpawned() || m_Entry.IsGranted()) {
        return;
    }
    ProcessOnFootSync(onFoot, false);
    m_vAimDirection = aim->vDirection;
    m_vAimPoint = aim->vPoint;
    m_nPendingSync = PENDING_SYNC_AIM;
    SetState(PLAYER_STATE_AIMING);
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerUpdate(EventOf(this), 1);
    }
}

void CPlayer::TakeStandingPosition(const CVector& reported, uint16_t standingOn) {
    CVector basePosition;
    CQuaternion baseRotation;
    if (FindStandBase(Pool()->GetServerHooks(), standingOn, &basePosition, &baseRotation)) {
        m_vStandOffset = reported;
        CVector turned = reported;
        baseRotation.RotateVector(&turned);
        m_nStandingOn = standingOn;
        CVector position = basePosition + turned;
        StorePosition(position.x, position.y, position.z);
        return;
    }
    // No such entity: the offset is taken as the position itself, and the
    // last offset is kept.
    m_nStandingOn = 0;
    StorePosition(reported.x, reported.y, reported.z);
}

void CPlayer::TakeKeys(uint16_t keys) {
    // Compared with the stored keys, from which the guarded bit may have
    // been cleared: a client that holds it raises the event every record.
    if (keys != m_nKeys && GetPlugins() != nullptr) {
        GetPlugins()->OnPlayerKeysChange(EventOf(this), m_nKeys, keys);
    }
    m_nKeys = keys;
    PushSpeedSample(m_vSpeed);
    if (!TestFlag(FLAG_KEEP_ON_FOOT_KEY)) {
        m_nKeys = static_cast<uint16_t>(m_nKeys & ~KEY_ON_FOOT_GUARDED);
    }
}

void CPlayer::CheckGranted(uint32_t kind, uint8_t reported, uint8_t* stored, const char* line) {
    // Until the client has seen the server's last change, its report may
    // still show the value from before it: ignored.
    if (!IsInStep(kind)) {
        return;
    }
    if (reported <= *stored) {
        *stored = reported;
        return;
    }
    const PlayerServerHooks* server = Pool()->GetServerHooks();
    if (server != nullptr && server->pfnIsAnticheatOff(server->pServer)) {
        return;
    }
    MarkForKick(line, m_szName, m_nId, *stored, reported);
}

void CPlayer::MarkForKick(const char* format, ...) {
    // One frame may carry many failing records before the pool's pass kicks
    // the player: the first reason is logged, the rest would only repeat it.
    if (m_nPendingAction == PENDING_ACTION_KICK) {
        return;
    }
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    CallLogMessage("%s", line);
    m_nPendingAction = PENDING_ACTION_KICK;
}

void CPlayer::TakeAction(uint8_t action) {
    uint8_t old = m_nAction;
    if (action != old && GetPlugins() != nullptr) {
        GetPlugins()->OnPlayerActionChange(EventOf(this), old, action);
    }
    m_nAction = action;
}

void CPlayer::TakeStatusBits(uint8_t bits) {
    uint8_t changed = static_cast<uint8_t>(bits ^ m_nStatusBits);
    if (changed != 0 && GetPlugins() != nullptr) {
        if (changed & kStatusBit0) {
            GetPlugins()->OnPlayerStatusBit0Change(EventOf(this), (bits & kStatusBit0) != 0);
        }
        if (changed & kStatusBit1) {
            GetPlugins()->OnPlayerStatusBit1Change(EventOf(this), (bits & kStatusBit1) != 0);
        }
    }
    m_nStatusBits = bits;
}

void CPlayer::CheckWeapons(uint8_t weapon, uint16_t ammo) {
    uint16_t granted = m_Weapons.GetAmmoAtSlot(m_Weapons.SlotOf(weapon));
    switch (m_Weapons.TakeReport(weapon, ammo, IsInStep(SEQUENCE_WEAPONS))) {
        case WEAPON_REPORT_ACQUIRED:
            MarkForKick("Kicking player '%s' (%d), acquired weapon %d.", m_szName, m_nId, weapon);
            break;
        case WEAPON_REPORT_AMMO_INCREASED:
            MarkForKick("Kicking player '%s' (%d), weapon %d ammo increased from %d to %d.",
                        m_szName, m_nId, weapon, granted, ammo);
            break;
        default:
            break;
    }
}

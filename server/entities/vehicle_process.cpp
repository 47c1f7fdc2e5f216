// The vehicle's per-frame rules: the respawn of a wreck, of an idle vehicle
// below the world or above the respawn height, of one idle past its timeout
// or left alone after its syncer asked for the watch; the relay of the last
// record of a syncer that is not a seated driver; and the wreck itself.
#include "server/entities/vehicle.h"

#include "server/entities/vehicle_pool.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr uint32_t kHeightCheckIntervalMs = 500;
constexpr uint32_t kHeightRuleIdleMs = 3000;
constexpr float kLowestIdleHeight = -50.0f;
constexpr uint32_t kRespawnWatchMs = 8000;
constexpr float kDefaultRespawnHeight = 200.0f;

bool MoreThanPassed(uint32_t now, uint32_t since, uint32_t period) {
    return now - since > period;
}

}  // namespace

uint32_t CVehiclePool::GetTickTime() const {
    return m_ServerHooks.pfnGetTickTime != nullptr
               ? m_ServerHooks.pfnGetTickTime(m_ServerHooks.pServer)
               : 0;
}

float CVehiclePool::GetRespawnHeight() const {
    return m_ServerHooks.pfnGetRespawnHeight != nullptr
               ? m_ServerHooks.pfnGetRespawnHeight(m_ServerHooks.pServer)
               : kDefaultRespawnHeight;
}

void CVehiclePool::Process() {
    ForEachNewestFirst([](CVehicle* vehicle) { vehicle->Process(); });
}

bool CVehicle::IsEnterable() const {
    return !IsMarkedForDeletion() && m_bWrecked == 0 && m_bTakingOccupantsOut == 0;
}

void CVehicle::Process() {
    if (IsMarkedForDeletion()) {
        return;
    }
    // The pool's walk holds the vehicle: a deletion inside only marks it.
    if (!ProcessTimers() || !ProcessUpdates()) {
        return;
    }
    if (m_bRespawned != 0) {
        m_bRespawned = 0;
        if (CPluginManager* plugins = Pool()->GetPlugins()) {
            plugins->OnVehicleRespawn(EventOf(this));
        }
    }
}

// A vehicle that respawned here, or that a plugin respawned since the last
// frame, skips the rules after the wreck's.
bool CVehicle::ProcessTimers() {
    uint32_t now = Now();
    // The wrecked flag guards the tick: every tick value is a valid deadline.
    if (m_bRespawned == 0 && m_bWrecked != 0 &&
        static_cast<int32_t>(now - m_nWreckRespawnTick) > 0) {
        Respawn();
    }
    if (MoreThanPassed(now, m_nCheckTick, kHeightCheckIntervalMs)) {
        bool outside =
            m_vPosition.z < kLowestIdleHeight || m_vPosition.z > Pool()->GetRespawnHeight();
        if (m_bRespawned == 0 && MoreThanPassed(now, m_nLastUseTick, kHeightRuleIdleMs) &&
            outside) {
            Respawn();
        }
        m_nCheckTick = now;
    }
    if (m_bRespawned == 0 && m_nIdleRespawnTimeout > 0 &&
        MoreThanPassed(now, m_nLastUseTick, m_nIdleRespawnTimeout)) {
        Respawn();
    }
    if (m_bRespawnWatch != 0 && now - m_nRespawnWatchTick >= kRespawnWatchMs) {
        if (IsInUse()) {
            m_nRespawnWatchTick = now;
        } else {
            Respawn();
        }
    }
    return !IsMarkedForDeletion();
}

// At most one update event per frame; each flag is cleared before its
// event, which may delete the vehicle.
bool CVehicle::ProcessUpdates() {
    if (m_bPendingOtherUpdate != 0) {
        m_bPendingOtherUpdate = 0;
        RelaySync();
        RaiseUpdate(VEHICLE_UPDATE_OTHER_SYNC);
    } else if (m_bPendingDriverUpdate != 0) {
        m_bPendingDriverUpdate = 0;
        RaiseUpdate(VEHICLE_UPDATE_DRIVER_SYNC);
    }
    return !IsMarkedForDeletion();
}

void CVehicle::Respawn() {
    if (IsMarkedForDeletion()) {
        return;
    }
    // The occupants' exit events may delete the vehicle: held, a deletion
    // only marks it until the release at the end.
    Lock();
    if (CStreamer* streamer = GetStreamer()) {
        m_bTakingOccupantsOut = 1;
        streamer->StreamOutVehicle(this);
        m_bTakingOccupantsOut = 0;
    }
    if (!IsMarkedForDeletion()) {
        m_nSpawnSequence = static_cast<uint16_t>(m_nSpawnSequence + 1);
        SetRotationQuaternion(m_qSpawnRotation, false);
        SetPositionVector(&m_vSpawnPosition, true, false);
        m_bWrecked = 0;
        m_fHealth = 1000.0f;
        m_nDamage = 0;
        // Every respawn ends the watch, also one a plugin asks for: the
        // watch belongs to the vehicle's last life.
        m_bRespawnWatch = 0;
        m_nRespawnWatchTick = 0;
        if (CStreamer* streamer = GetStreamer()) {
            streamer->UpdateVehicle(this);
        }
        m_bRespawned = 1;
        m_bPendingDriverUpdate = 0;
        m_bPendingOtherUpdate = 0;
        MarkUsed();
    }
    Release();
}

void CVehicle::Kill(int32_t reporterId, bool forced) {
    if (IsMarkedForDeletion()) {
        return;
    }
    if (!forced) {
        bool isSyncer = reporterId >= 0 && reporterId < kNoVehiclePlayer &&
                        FindPlayer(static_cast<uint8_t>(reporterId)) != nullptr &&
                        static_cast<uint8_t>(reporterId) == m_nSyncer;
        if (!isSyncer) {
            return;
        }
    }
    if (m_bWrecked != 0) {
        return;
    }
    SendToViewers(ServerMessage::VehicleKilled, &CVehicle::WriteIdOnly);
    m_bWrecked = 1;
    m_nWreckRespawnTick = Now() + Pool()->GetRespawnDelay();
    if (CPluginManager* plugins = Pool()->GetPlugins()) {
        plugins->OnVehicleExplode(EventOf(this));
    }
}

bool CVehicle::IsStoodOn() const {
    const VehiclePlayerHooks* players = Pool()->GetPlayerHooks();
    if (players == nullptr) {
        return false;
    }
    for (uint32_t id = 0; id < STREAM_MAX_PLAYERS; id++) {
        CPlayer* player = FindPlayer(static_cast<uint8_t>(id));
        if (player != nullptr && players->pfnIsStandingOn(player, m_nId)) {
            return true;
        }
    }
    return false;
}

bool CVehicle::IsInUse() const {
    switch (m_nSyncKind) {
        case VEHICLE_SYNC_NOBODY:
            return false;
        case VEHICLE_SYNC_PROXIMITY:
            return IsStoodOn();
        default:
            return true;
    }
}

// The syncer's reports of the vehicle's state, and the records the server
// builds from it for the players that see the vehicle.
#include "server/entities/vehicle_sync_record.h"

#include "base/position_clamp.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/streaming/streamer.h"

namespace {

// The driver and the passengers together, as PushSpeedToOccupants walks them.
constexpr int32_t kOccupantCount = 1 + kVehiclePassengerSeats;

bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!IsFiniteFloat(values[i])) {
            return false;
        }
    }
    return true;
}

// All or nothing: one bad component discards the whole group. A reported position of (NaN, 5, 5)
// becomes the vehicle's current position, not a mix of old and new coordinates that nobody
// reported.
void KeepFinite(float* values, int count, const float* current) {
    if (!AllFinite(values, count)) {
        for (int i = 0; i < count; i++) {
            values[i] = current[i];
        }
    }
}

// The context that RelaySync passes through the viewer walk. Both pointers lead to things that
// RelaySync only borrows or keeps on its stack, so they must not be kept after the walk.
struct RelayVisit {
    CVehicle* pVehicle;
    const VehicleSyncRecord* pRecord;
};

bool SendSyncCB(CPlayer* viewer, CVehicle* /*vehicle*/, void* context) {
    RelayVisit* visit = static_cast<RelayVisit*>(context);
    visit->pVehicle->SendSyncTo(viewer, *visit->pRecord);
    return true;
}

}  // namespace

void CVehicle::KeepFiniteFields(VehicleSyncRecord* record) const {
    // Copied into arrays in the record's own order, with w last, so that each group can be
    // replaced as a whole. Position, speed, rotation and health are judged apart: a bad speed does
    // not cost the record its position.
    const float position[3] = {m_vPosition.x, m_vPosition.y, m_vPosition.z};
    const float speed[3] = {m_vSpeed.x, m_vSpeed.y, m_vSpeed.z};
    const float rotation[4] = {m_qRotation.x, m_qRotation.y, m_qRotation.z, m_qRotation.w};
    KeepFinite(record->afPosition, 3, position);
    KeepFinite(record->afSpeed, 3, speed);
    KeepFinite(record->afRotation, 4, rotation);
    KeepFinite(&record->fHealth, 1, &m_fHealth);
}

void CVehicle::ApplySync(uint8_t playerId, const VehicleSyncRecord* given) {
    // Only the present syncer is believed. A record that arrives after the role has moved on is
    // dropped whole.
    if (IsMarkedForDeletion() || given == nullptr || FindPlayer(playerId) == nullptr ||
        playerId != m_nSyncer) {
        return;
    }
    // The caller's record is const, so the repairs go into a copy.
    VehicleSyncRecord record = *given;
    KeepFiniteFields(&record);
    m_fHealth = record.fHealth;
    SetPosition(record.afPosition[0], record.afPosition[1], record.afPosition[2], false, false);
    m_qRotation.Set(record.afRotation[0], record.afRotation[1], record.afRotation[2],
                    record.afRotation[3]);
    m_vSpeed = CVector(record.afSpeed[0], record.afSpeed[1], record.afSpeed[2]);
    m_nRecordTail = record.nTail;
    m_nSyncValue1 = record.nSyncValue1;
    m_nSyncValue2 = record.nSyncValue2;
    // Until the lock ends, the server's damage value stands against the syncer's; the rest of the
    // record still applies.
    if (HasDamageLockEnded(Now())) {
        m_nDamage = record.nDamage;
    }
    TakeRespawnWatch(record.bRespawnWatch);
    // Exactly one flag is left set, and a driver who is not yet seated counts as the other case.
    // Several records within one frame overwrite each other, so ProcessUpdates raises one event,
    // with the last state.
    bool seatedDriver = m_nDriver != kNoVehiclePlayer && m_nDriverSeatState == VEHICLE_SEAT_SEATED;
    m_bPendingDriverUpdate = seatedDriver ? 1 : 0;
    m_bPendingOtherUpdate = seatedDriver ? 0 : 1;
    // Has to follow the speed's assignment above, as it reads m_vSpeed.
    PushSpeedToOccupants();
}

// A watch is started by the first record with the flag and ended by the
// first without it; later records with the flag do not restart it.
void CVehicle::TakeRespawnWatch(uint8_t flag) {
    // With the flag first seen at tick 1000 and again at 5000, the start stays 1000 and
    // ProcessTimers acts from 9000 on. Restarting on each record would keep pushing the respawn
    // away.
    if (flag != 0 && m_bRespawnWatch == 0) {
        m_bRespawnWatch = 1;
        m_nRespawnWatchTick = Now();
    } else if (flag == 0 && m_bRespawnWatch != 0) {
        m_bRespawnWatch = 0;
        m_nRespawnWatchTick = 0;
    }
}

void CVehicle::PushSpeedToOccupants() {
    const VehiclePlayerHooks* players = Pool()->GetPlayerHooks();
    if (players == nullptr) {
        return;
    }
    for (int32_t index = 0; index < kOccupantCount; index++) {
        // Empty seats answer null and are skipped.
        if (CPlayer* occupant = GetOccupant(index)) {
            players->pfnPushSpeedSample(occupant, m_vSpeed);
        }
    }
}

// Built from the vehicle's present state, not from the last record as received, so rejected fields
// and locked damage show the server's values. The respawn watch flag is not copied and stays 0:
// viewers never see the syncer's request.
void CVehicle::FillSyncRecord(VehicleSyncRecord* out) const {
    *out = EmptyVehicleSyncRecord();
    out->afPosition[0] = m_vPosition.x;
    out->afPosition[1] = m_vPosition.y;
    out->afPosition[2] = m_vPosition.z;
    out->afSpeed[0] = m_vSpeed.x;
    out->afSpeed[1] = m_vSpeed.y;
    out->afSpeed[2] = m_vSpeed.z;
    out->afRotation[0] = m_qRotation.x;
    out->afRotation[1] = m_qRotation.y;
    out->afRotation[2] = m_qRotation.z;
    out->afRotation[3] = m_qRotation.w;
    out->nDamage = m_nDamage;
    out->fHealth = m_fHealth;
    out->nSyncValue1 = m_nSyncValue1;
    out->nSyncValue2 = m_nSyncValue2;
    out->nTail = m_nRecordTail;
}

// The relay of a record that no seated driver sent: the two sync values
// stay with the syncer.
void CVehicle::RelaySync() {
    // Called by ProcessUpdates for the other-sync case alone. Without a streamer there are no
    // viewers to walk.
    CStreamer* streamer = GetStreamer();
    if (IsMarkedForDeletion() || streamer == nullptr) {
        return;
    }
    VehicleSyncRecord record;
    FillSyncRecord(&record);
    record.nSyncValue1 = 0;
    record.nSyncValue2 = 0;
    RelayVisit visit = {this, &record};
    streamer->Kind<CVehicle>().ForEachViewer(this, &SendSyncCB, &visit);
}

void CVehicle::WriteSyncRelay(COutgoingMessage* message, const VehicleSyncRecord& record) const {
    message->Write(m_nId);
    WriteBlock(message->Stream(), record);
}

void CVehicle::SendSyncTo(CPlayer* player, const VehicleSyncRecord& record) {
    CStreamer* streamer = GetStreamer();
    // The syncer is left out because the state came from it; an echo would set it back to its own
    // older report. The null tests come first, so that the id is asked only of a real player.
    if (player == nullptr || streamer == nullptr || streamer->GetPlayerId(player) == m_nSyncer) {
        return;
    }
    COutgoingMessage message(ServerMessage::VehicleSyncRelay);
    WriteSyncRelay(&message, record);
    Network().SendToPlayer(static_cast<int>(streamer->GetPlayerId(player)), message);
}

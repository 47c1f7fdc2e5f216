// Who reports the vehicle's state: the seated driver, else a seated
// passenger, else the nearest player that streams it, with a margin so that
// the role does not flap between two players at almost the same distance.
#include "server/entities/vehicle.h"

#include "server/net/outgoing_message.h"
#include "server/streaming/distance.h"
#include "server/streaming/streamer.h"

namespace {

// A proximity syncer keeps the role while its own distance is at most the
// candidate's + 5 and at most the candidate's x 2.5: the 5 units bind for
// candidates beyond 10/3 units, the factor for very close ones.
constexpr float kSyncerMargin = 5.0f;
constexpr float kSyncerFactor = 2.5f;

}  // namespace

void CVehicle::WriteSyncGiven(COutgoingMessage* message) const {
    message->Write(m_nId);
    message->Write(m_nDamage);
}

void CVehicle::SetSyncKind(uint32_t kind) {
    if (!IsMarkedForDeletion()) {
        m_nSyncKind = kind;
    }
}

// The kind is the caller's: those that set a new one do so first, so that
// the new syncer is told.
void CVehicle::SetSyncer(uint8_t playerId) {
    if (IsMarkedForDeletion()) {
        return;
    }
    if (FindPlayer(playerId) == nullptr) {
        ReassignSyncer();
        return;
    }
    HandOverSync(m_nSyncer, playerId);
    m_nSyncer = playerId;
}

// Not tested against the mark: a vehicle's deletion clears its syncer, and
// the old syncer must hear of it.
void CVehicle::HandOverSync(uint8_t oldId, uint8_t newId) {
    if (oldId == newId) {
        return;
    }
    SendToPlayerId(oldId, ServerMessage::VehicleSyncTaken, &CVehicle::WriteIdOnly);
    if (m_nSyncKind != VEHICLE_SYNC_NOBODY) {
        SendToPlayerId(newId, ServerMessage::VehicleSyncGiven, &CVehicle::WriteSyncGiven);
    }
}

void CVehicle::ReassignSyncer() {
    if (IsMarkedForDeletion()) {
        return;
    }
    bool hadSyncer = m_nSyncer != kNoVehiclePlayer;
    if (FindPlayer(m_nDriver) != nullptr && m_nDriverSeatState == VEHICLE_SEAT_SEATED) {
        SetSyncer(m_nDriver);
        SetSyncKind(VEHICLE_SYNC_DRIVER);
        return;
    }
    for (int32_t seat = 0; seat < kVehiclePassengerSeats; seat++) {
        if (FindPlayer(m_anPassengers[seat]) != nullptr &&
            m_anPassengerSeatStates[seat] == VEHICLE_SEAT_SEATED) {
            SetSyncer(m_anPassengers[seat]);
            SetSyncKind(VEHICLE_SYNC_PASSENGER);
            return;
        }
    }
    HandOverSync(m_nSyncer, kNoVehiclePlayer);
    m_nSyncer = kNoVehiclePlayer;
    m_nSyncKind = VEHICLE_SYNC_NOBODY;
    // Somebody nearby may take over at once rather than at the next pass.
    if (hadSyncer) {
        if (CStreamer* streamer = GetStreamer()) {
            streamer->FindVehicleSyncer(this);
        }
    }
}

void CVehicle::ClearSyncer() {
    HandOverSync(m_nSyncer, kNoVehiclePlayer);
    m_nSyncer = kNoVehiclePlayer;
    m_nSyncKind = VEHICLE_SYNC_NOBODY;
}

void CVehicle::ElectSyncer(uint8_t playerId, float distance) {
    if (IsMarkedForDeletion()) {
        return;
    }
    if (m_nSyncKind == VEHICLE_SYNC_PROXIMITY) {
        CPlayer* syncer = FindPlayer(m_nSyncer);
        if (syncer == nullptr) {
            // The syncer left the server: nobody to tell.
            m_nSyncKind = VEHICLE_SYNC_NOBODY;
            m_nSyncer = kNoVehiclePlayer;
        } else {
            CVector position = GetStreamer()->GetPlayerHooks().pfnGetPosition(syncer);
            float own = GetDistance(&position, &m_vPosition);
            if (own > distance + kSyncerMargin || own > distance * kSyncerFactor) {
                m_nSyncKind =
                    playerId == kNoVehiclePlayer ? VEHICLE_SYNC_NOBODY : VEHICLE_SYNC_PROXIMITY;
                SetSyncer(playerId);
            }
            return;
        }
    }
    if (m_nSyncKind == VEHICLE_SYNC_NOBODY) {
        m_nSyncKind = VEHICLE_SYNC_PROXIMITY;
        SetSyncer(playerId);
    }
}

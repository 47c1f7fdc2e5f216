#pragma once

#include <cstdint>

#include "base/vector.h"

class CPlayer;
class CVehicle;

// The streamer keeps players and entities by id only and reaches them
// through these tables of plain functions, one per kind, which the player
// and entity code installs (CStreamer::SetPlayerHooks, SetVehicleHooks and
// the other kinds' CStreamKind::SetHooks).
// A kind whose table is not installed has no entities.

// What the streamer reads of a player and the messages it has a player send.
struct StreamPlayerHooks {
    CPlayer* (*pfnGet)(uint32_t nId);  // the player pool's lookup: null for a free slot
    uint8_t (*pfnGetId)(CPlayer* pPlayer);
    bool (*pfnIsSpawned)(CPlayer* pPlayer);
    uint16_t (*pfnGetWorld)(CPlayer* pPlayer);
    bool (*pfnCanSeeWorld)(CPlayer* pPlayer, int32_t nWorld);
    CVector (*pfnGetPosition)(CPlayer* pPlayer);
    CVector (*pfnGetAverageSpeed)(CPlayer* pPlayer);
    uint8_t (*pfnGetSpectateTarget)(CPlayer* pPlayer);  // 255: nobody
    // The vehicle being entered, sat in or left; 0 for none.
    uint16_t (*pfnGetVehicleId)(CPlayer* pPlayer);
    // Message 156 or 157 about pPlayer to pViewer; sends only.
    void (*pfnSendStreamInTo)(CPlayer* pPlayer, CPlayer* pViewer);
    void (*pfnSendStreamOutTo)(CPlayer* pPlayer, CPlayer* pViewer);
    // Leaves the vehicle with notice; raises the plugins' exit event, so any
    // player or entity may be gone when it returns.
    void (*pfnLeaveVehicle)(CPlayer* pPlayer);
};

// What the streamer reads of one entity kind and the messages it has an
// entity send. The senders only send; they never call the streamer.
template <class TEntity>
struct StreamEntityHooks {
    TEntity* (*pfnGet)(uint32_t nId);  // the pool's lookup: null for a free or invalid id
    uint32_t (*pfnGetId)(TEntity* pEntity);
    CVector (*pfnGetPosition)(TEntity* pEntity);
    int32_t (*pfnGetWorld)(TEntity* pEntity);
    // Kinds that may belong to one player: true when the entity has no owner
    // or pPlayer owns it. An entity whose owner has left answers false for
    // everybody. Null for kinds without owners.
    bool (*pfnIsOpenTo)(TEntity* pEntity, CPlayer* pPlayer);
    void (*pfnSendCreate)(TEntity* pEntity, CPlayer* pPlayer);
    void (*pfnSendDestroy)(TEntity* pEntity, CPlayer* pPlayer);
};

const int32_t STREAM_PASSENGER_SEATS = 8;
const uint8_t STREAM_NO_PLAYER = 255;

// Vehicle sync kinds the syncer search tests.
const uint8_t STREAM_SYNC_NOBODY = 0;
const uint8_t STREAM_SYNC_PROXIMITY = 4;

// Vehicles add their seats, their syncer and a hold across plugin code.
struct StreamVehicleHooks {
    StreamEntityHooks<CVehicle> entity;
    uint8_t (*pfnGetDriver)(CVehicle* pVehicle);                    // player id, 255 empty
    uint8_t (*pfnGetPassenger)(CVehicle* pVehicle, int32_t nSeat);  // seats 0 to 7
    uint8_t (*pfnGetSyncKind)(CVehicle* pVehicle);
    uint8_t (*pfnGetSyncer)(CVehicle* pVehicle);  // player id, 255 none
    void (*pfnElectSyncer)(CVehicle* pVehicle, uint8_t nPlayerId, float fDistance);
    void (*pfnReassignSyncer)(CVehicle* pVehicle);
    void (*pfnClearSyncer)(CVehicle* pVehicle);
    // The entity lock: a vehicle held across a player's exit event is only
    // marked if a plugin deletes it, and destroyed by the release.
    void (*pfnLock)(CVehicle* pVehicle);
    bool (*pfnRelease)(CVehicle* pVehicle);  // true: destroyed by this call
    bool (*pfnIsMarked)(CVehicle* pVehicle);
};

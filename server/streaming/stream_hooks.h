#pragma once

#include <cstdint>

#include "base/vector.h"

class CPlayer;
class CPlayerPool;
class CVehicle;

// The streamer keeps players and entities by id only and reaches them
// through these tables of plain functions, one per kind, which the player
// and entity code fills by name and the server installs (the streamer keeps
// a copy: CStreamer::SetPlayerHooks, SetVehicleHooks and the other kinds'
// CStreamKind::SetHooks). Each table holds the owner its lookup finds the
// players or entities in. A kind whose table is not installed has no
// entities.

// What the streamer reads of a player and the messages it has a player send.
struct StreamPlayerHooks {
    // The owner of the players, handed to the lookup.
    CPlayerPool* pPlayers = nullptr;
    // The player pool's lookup: null for a free slot.
    CPlayer* (*pfnGet)(CPlayerPool* pPlayers, uint32_t nId) = nullptr;
    uint8_t (*pfnGetId)(CPlayer* pPlayer) = nullptr;
    bool (*pfnIsSpawned)(CPlayer* pPlayer) = nullptr;
    uint16_t (*pfnGetWorld)(CPlayer* pPlayer) = nullptr;
    bool (*pfnCanSeeWorld)(CPlayer* pPlayer, int32_t nWorld) = nullptr;
    CVector (*pfnGetPosition)(CPlayer* pPlayer) = nullptr;
    CVector (*pfnGetAverageSpeed)(CPlayer* pPlayer) = nullptr;
    uint8_t (*pfnGetSpectateTarget)(CPlayer* pPlayer) = nullptr;  // 255: nobody
    // The vehicle being entered, sat in or left; 0 for none.
    uint16_t (*pfnGetVehicleId)(CPlayer* pPlayer) = nullptr;
    // Message 156 or 157 about pPlayer to pViewer; sends only.
    void (*pfnSendStreamInTo)(CPlayer* pPlayer, CPlayer* pViewer) = nullptr;
    void (*pfnSendStreamOutTo)(CPlayer* pPlayer, CPlayer* pViewer) = nullptr;
    // Leaves the vehicle with notice; raises the plugins' exit event, so any
    // player or entity may be gone when it returns.
    void (*pfnLeaveVehicle)(CPlayer* pPlayer) = nullptr;

    CPlayer* Get(uint32_t nId) const { return pfnGet(pPlayers, nId); }
};

// What the streamer reads of one entity kind and the messages it has an
// entity send. The senders only send; they never call the streamer.
template <class TEntity>
struct StreamEntityHooks {
    // The owner of the entities (their pool), handed to the lookup.
    const void* pPool = nullptr;
    // The pool's lookup: null for a free or invalid id.
    TEntity* (*pfnGet)(const void* pPool, uint32_t nId) = nullptr;
    uint32_t (*pfnGetId)(TEntity* pEntity) = nullptr;
    CVector (*pfnGetPosition)(TEntity* pEntity) = nullptr;
    int32_t (*pfnGetWorld)(TEntity* pEntity) = nullptr;
    // Kinds that may belong to one player: true when the entity has no owner
    // or pPlayer owns it. An entity whose owner has left answers false for
    // everybody. Null for kinds without owners.
    bool (*pfnIsOpenTo)(TEntity* pEntity, CPlayer* pPlayer) = nullptr;
    void (*pfnSendCreate)(TEntity* pEntity, CPlayer* pPlayer) = nullptr;
    void (*pfnSendDestroy)(TEntity* pEntity, CPlayer* pPlayer) = nullptr;

    TEntity* Get(uint32_t nId) const { return pfnGet(pPool, nId); }
};

const int32_t STREAM_PASSENGER_SEATS = 8;
const uint8_t STREAM_NO_PLAYER = 255;

// Vehicle sync kinds the syncer search tests.
const uint8_t STREAM_SYNC_NOBODY = 0;
const uint8_t STREAM_SYNC_PROXIMITY = 4;

// Vehicles add their seats, their syncer and a hold across plugin code.
struct StreamVehicleHooks {
    StreamEntityHooks<CVehicle> entity;
    uint8_t (*pfnGetDriver)(CVehicle* pVehicle) = nullptr;  // player id, 255 empty
    uint8_t (*pfnGetPassenger)(CVehicle* pVehicle, int32_t nSeat) = nullptr;  // seats 0 to 7
    uint8_t (*pfnGetSyncKind)(CVehicle* pVehicle) = nullptr;
    uint8_t (*pfnGetSyncer)(CVehicle* pVehicle) = nullptr;  // player id, 255 none
    void (*pfnElectSyncer)(CVehicle* pVehicle, uint8_t nPlayerId, float fDistance) = nullptr;
    void (*pfnReassignSyncer)(CVehicle* pVehicle) = nullptr;
    void (*pfnClearSyncer)(CVehicle* pVehicle) = nullptr;
    // The entity lock: a vehicle held across a player's exit event is only
    // marked if a plugin deletes it, and destroyed by the release.
    void (*pfnLock)(CVehicle* pVehicle) = nullptr;
    bool (*pfnRelease)(CVehicle* pVehicle) = nullptr;  // true: destroyed by this call
    bool (*pfnIsMarked)(CVehicle* pVehicle) = nullptr;
};

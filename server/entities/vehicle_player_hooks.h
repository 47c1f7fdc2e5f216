// What a vehicle has its occupants and the players around it do. The players
// sit above the entities, so they fill this table by name and the server
// installs a copy in the vehicle pool, as the streamer is reached through its
// own tables.
#pragma once

#include <cstdint>

#include "base/vector.h"

class CPlayer;

struct VehiclePlayerHooks {
    // One sample of the player's speed history (the vehicle's new speed).
    void (*pfnPushSpeedSample)(CPlayer* pPlayer, CVector vSpeed) = nullptr;
    // Whether the player's last on-foot record stands on the vehicle.
    bool (*pfnIsStandingOn)(CPlayer* pPlayer, uint16_t nVehicleId) = nullptr;
    // Sent its own position, then out of the vehicle with the exit event:
    // plugin code runs, and any player or entity may be gone afterwards.
    void (*pfnEject)(CPlayer* pPlayer) = nullptr;
    // Whether one more of the player's client messages of that id, whose
    // outcome its other viewers or occupants are sent, fits the player's
    // budget for it; a message past it is dropped whole.
    bool (*pfnTakeRelayBudget)(CPlayer* pPlayer, int32_t nMessageId) = nullptr;
};

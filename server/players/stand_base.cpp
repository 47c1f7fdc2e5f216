#include "server/players/stand_base.h"

#include "server/entities/object.h"
#include "server/entities/vehicle.h"
#include "server/players/player_server_hooks.h"
#include "server/streaming/streamer.h"

namespace {

CVehicle* VehicleToStandOn(const PlayerServerHooks* server, uint16_t standingOn) {
    return server != nullptr && GetStandKind(standingOn) == STAND_VEHICLE
               ? server->pfnGetVehicle(server->pServer, GetStandEntityId(standingOn))
               : nullptr;
}

CObject* ObjectToStandOn(const PlayerServerHooks* server, uint16_t standingOn) {
    return server != nullptr && GetStandKind(standingOn) == STAND_OBJECT
               ? server->pfnGetObject(server->pServer, GetStandEntityId(standingOn))
               : nullptr;
}

}  // namespace

StandKind GetStandKind(uint16_t standingOn) {
    if (standingOn >= 1 && standingOn <= kLastStandVehicle) {
        return STAND_VEHICLE;
    }
    if (standingOn >= kFirstStandObject && standingOn <= kLastStandObject) {
        return STAND_OBJECT;
    }
    return STAND_NONE;
}

// Vehicle ids pass unchanged, while 1001 becomes object 0 and 4000 object 2999. As 0 is also a
// valid answer for an object, only GetStandKind tells it from nothing.
uint32_t GetStandEntityId(uint16_t standingOn) {
    switch (GetStandKind(standingOn)) {
        case STAND_VEHICLE:
            return standingOn;
        case STAND_OBJECT:
            return static_cast<uint32_t>(standingOn - kFirstStandObject);
        default:
            return 0;
    }
}

// Position and rotation are written only on success; on false they keep the caller's values.
bool FindStandBase(const PlayerServerHooks* server, uint16_t standingOn, CVector* position,
                   CQuaternion* rotation) {
    if (CVehicle* vehicle = VehicleToStandOn(server, standingOn)) {
        *position = *vehicle->GetPosition();
        *rotation = *vehicle->GetRotation();
        return true;
    }
    if (CObject* object = ObjectToStandOn(server, standingOn)) {
        // Reading the object's place advances its running move and rotation.
        *position = *object->GetPosition();
        *rotation = *object->GetRotation();
        return true;
    }
    return false;
}

bool StandBaseExists(const PlayerServerHooks* server, uint16_t standingOn) {
    return VehicleToStandOn(server, standingOn) != nullptr ||
           ObjectToStandOn(server, standingOn) != nullptr;
}

bool IsStandBaseStreamedFor(uint16_t standingOn, const CStreamer* streamer, uint32_t viewerId) {
    if (streamer == nullptr) {
        return false;
    }
    uint32_t id = GetStandEntityId(standingOn);
    switch (GetStandKind(standingOn)) {
        case STAND_VEHICLE:
            return streamer->Kind<CVehicle>().IsStreamed(viewerId, id);
        case STAND_OBJECT:
            return streamer->Kind<CObject>().IsStreamed(viewerId, id);
        default:
            return false;
    }
}

#include "server/players/stand_base.h"

#include "server/streaming/streamer.h"

namespace {

// Vehicles are not pooled yet (they come with vehicle entry): no vehicle
// exists to be stood on.
bool VehicleToStandOnExists(uint32_t /*vehicleId*/) {
    return false;
}

bool FindVehicleToStandOn(uint32_t /*vehicleId*/, CVector* /*position*/,
                          CQuaternion* /*rotation*/) {
    return false;
}

// Objects are not pooled yet: no object exists to be stood on. With the
// object pool these answer the object and its current position and rotation.
bool ObjectToStandOnExists(uint32_t /*objectId*/) {
    return false;
}

bool FindObjectToStandOn(uint32_t /*objectId*/, CVector* /*position*/,
                         CQuaternion* /*rotation*/) {
    return false;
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

bool FindStandBase(uint16_t standingOn, CVector* position, CQuaternion* rotation) {
    switch (GetStandKind(standingOn)) {
        case STAND_VEHICLE:
            return FindVehicleToStandOn(GetStandEntityId(standingOn), position, rotation);
        case STAND_OBJECT:
            return FindObjectToStandOn(GetStandEntityId(standingOn), position, rotation);
        default:
            return false;
    }
}

bool StandBaseExists(uint16_t standingOn) {
    switch (GetStandKind(standingOn)) {
        case STAND_VEHICLE:
            return VehicleToStandOnExists(GetStandEntityId(standingOn));
        case STAND_OBJECT:
            return ObjectToStandOnExists(GetStandEntityId(standingOn));
        default:
            return false;
    }
}

bool IsStandBaseStreamedFor(uint16_t standingOn, const CStreamer* streamer, uint32_t viewerId) {
    if (streamer == nullptr) {
        return false;
    }
    uint32_t id = GetStandEntityId(standingOn);
    switch (GetStandKind(standingOn)) {
        case STAND_VEHICLE:
            return streamer->IsVehicleStreamed(viewerId, id);
        case STAND_OBJECT:
            return streamer->IsObjectStreamed(viewerId, id);
        default:
            return false;
    }
}

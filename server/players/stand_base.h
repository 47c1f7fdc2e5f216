// What a player can stand on, as the standing field of its on-foot record
// names it: 0 nothing, 1 to 1000 a vehicle id, 1001 to 4000 an object id
// plus 1001. The record's position is then relative to that entity.
#pragma once

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"

class CStreamer;
struct PlayerServerHooks;

enum StandKind : uint8_t {
    STAND_NONE,
    STAND_VEHICLE,
    STAND_OBJECT,
};

constexpr uint16_t kLastStandVehicle = 1000;
constexpr uint16_t kFirstStandObject = 1001;
constexpr uint16_t kLastStandObject = 4000;

StandKind GetStandKind(uint16_t standingOn);
// The vehicle or object id the field names (0 for none).
uint32_t GetStandEntityId(uint16_t standingOn);

// Where the entity stands now and how it is turned; false when the field
// names no entity that exists. Reading an object's place advances its
// running move or rotation.
bool FindStandBase(const PlayerServerHooks* server, uint16_t standingOn, CVector* position,
                   CQuaternion* rotation);
// True when the field names an entity that exists, without touching it.
bool StandBaseExists(const PlayerServerHooks* server, uint16_t standingOn);
// True when the viewer has the entity the field names streamed in.
bool IsStandBaseStreamedFor(uint16_t standingOn, const CStreamer* streamer, uint32_t viewerId);

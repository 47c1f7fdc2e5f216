// The records in which a client reports its player's state, and in which the
// server relays it. Each travels as one block: its little-endian memory
// image reversed end to end, so the layouts below are exact to the byte on
// every build, the 32-bit one included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vector.h"
#include "server/entities/vehicle_sync_record.h"

// On foot (147), and the on-foot half of aiming (148).
struct OnFootSyncRecord {
    CVector vPosition;  // relative to the entity stood on when nStandingOn names one
    float fHeading;
    CVector vSpeed;
    uint16_t nKeys;
    // 0 none, 1 to 1000 a vehicle id, 1001 to 4000 an object id plus 1001.
    uint16_t nStandingOn;
    uint16_t nAmmo;
    uint8_t nHealth;
    uint8_t nArmour;
    uint8_t nAction;
    uint8_t nExtra;  // kept and relayed, not interpreted
    uint8_t nWeapon;
    uint8_t nStatusBits;  // bits 0 and 1 raise events
};

// The aim half of 148.
struct AimSyncRecord {
    CVector vDirection;
    CVector vPoint;
};

// The records below have fields off their natural alignment, so they are
// packed; the two above need no packing.
#pragma pack(push, 1)

// A driver's own part of 149; a VehicleSyncRecord follows it.
struct DriverSyncRecord {
    uint16_t nKeys;
    uint16_t nVehicleId;
    uint16_t nAmmo;
    uint8_t nHealth;
    uint8_t nArmour;
    uint8_t nWeapon;
};

// 150.
struct PassengerSyncRecord {
    uint16_t nVehicleId;
    uint8_t nHealth;
    uint8_t nArmour;
    uint8_t nSeat;  // passenger seat + 1, 1 to 8
};

#pragma pack(pop)

static_assert(sizeof(CVector) == 12, "a vector is three floats");
static_assert(sizeof(OnFootSyncRecord) == 40, "on-foot record layout");
static_assert(sizeof(AimSyncRecord) == 24, "aim record layout");
static_assert(sizeof(DriverSyncRecord) == 9, "driver record layout");
static_assert(sizeof(PassengerSyncRecord) == 5, "passenger record layout");
static_assert(offsetof(OnFootSyncRecord, nKeys) == 28 &&
                  offsetof(OnFootSyncRecord, nHealth) == 34 &&
                  offsetof(OnFootSyncRecord, nStatusBits) == 39,
              "on-foot record offsets");
// Zero-filled records (the vehicle's: EmptyVehicleSyncRecord).
OnFootSyncRecord MakeEmptyOnFootRecord();
AimSyncRecord MakeEmptyAimRecord();

// A float the client sent that is NaN or infinite would be stored, relayed
// to every viewer and averaged into the streamer's look-ahead; it becomes 0
// before any of that. Positions are clamped later as well.
void ClearNonFinite(OnFootSyncRecord* record);
void ClearNonFinite(AimSyncRecord* record);
CVector WithoutNonFinite(CVector v);

// The vehicle's state as a client reports it: after the driver's own record
// in 149, in the unoccupied-vehicle sync 151, and in the relays of both. It
// travels as one block, its little-endian memory image reversed end to end.
#pragma once

#include <cstddef>
#include <cstdint>

// Packed: the fields after the flag byte sit off their natural alignment.
// Plain float arrays, as a packed record may sit off a vector's alignment.
#pragma pack(push, 1)
struct VehicleSyncRecord {
    float afPosition[3];
    float afSpeed[3];
    float afRotation[4];  // x, y, z, w
    uint32_t nDamage;
    float fHealth;
    uint8_t bRespawnWatch;
    uint32_t nSyncValue1;
    uint32_t nSyncValue2;
    uint16_t nTail;
};
#pragma pack(pop)

static_assert(sizeof(VehicleSyncRecord) == 59, "vehicle record layout");
static_assert(offsetof(VehicleSyncRecord, nDamage) == 40 &&
                  offsetof(VehicleSyncRecord, bRespawnWatch) == 48 &&
                  offsetof(VehicleSyncRecord, nTail) == 57,
              "vehicle record offsets");

// Zero everywhere but the identity rotation: what a field the payload does
// not hold reads as, and where a record the server fills starts.
inline VehicleSyncRecord EmptyVehicleSyncRecord() {
    VehicleSyncRecord record = {};
    record.afRotation[3] = 1.0f;
    return record;
}

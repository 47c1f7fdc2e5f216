// The records in which a seated client reports its player's state, and in
// which the server relays it. Each travels as one block: its little-endian
// memory image reversed end to end, so the layouts are exact to the byte on
// every build, the 32-bit one included.
#pragma once

#include <cstdint>

#include "server/entities/vehicle_sync_record.h"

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

static_assert(sizeof(DriverSyncRecord) == 9, "driver record layout");
static_assert(sizeof(PassengerSyncRecord) == 5, "passenger record layout");

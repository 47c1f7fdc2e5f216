/*
 * Builds each payload by appending its fields in wire order: numbers big-endian through PutU16 and
 * PutU32, records through PutBlock, single bytes as they are.
 */
#include "tests/bot/seat_payloads.h"

Bytes EnterRequestPayload(uint16_t vehicleId, uint8_t entryCodeA, uint8_t entryCodeB,
                          uint8_t seatRole) {
    Bytes payload;
    PutU16(&payload, vehicleId);
    payload.push_back(entryCodeA);
    payload.push_back(entryCodeB);
    payload.push_back(seatRole);
    return payload;
}

Bytes DriverSyncPayload(const DriverSyncRecord& driver, const VehicleSyncRecord& vehicle) {
    Bytes payload;
    PutU32(&payload, 0);
    // PutBlock reverses each record on its own, so the driver's still comes before the vehicle's.
    PutBlock(&payload, driver);
    PutBlock(&payload, vehicle);
    return payload;
}

Bytes UnoccupiedSyncPayload(uint16_t vehicleId, uint16_t spawnSequence,
                            const VehicleSyncRecord& record) {
    Bytes payload;
    PutU16(&payload, vehicleId);
    PutU16(&payload, spawnSequence);
    PutBlock(&payload, record);
    return payload;
}

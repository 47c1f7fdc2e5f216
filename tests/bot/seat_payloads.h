// The payloads of a seated client's messages, as a bot sends them: the entry
// request (170), the driver's record (149) and the unoccupied vehicle's
// (151), with the records as reversed blocks.
#pragma once

#include <cstdint>

#include "server/players/sync_records.h"
#include "tests/bot/bot.h"

// A block as it travels: its memory image reversed end to end.
template <class T>
void PutBlock(Bytes* out, const T& block) {
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&block);
    for (size_t i = sizeof(T); i > 0; i--) {
        out->push_back(raw[i - 1]);
    }
}

Bytes EnterRequestPayload(uint16_t vehicleId, uint8_t entryCodeA, uint8_t entryCodeB,
                          uint8_t seatRole);
// Acknowledging sequence 0.
Bytes DriverSyncPayload(const DriverSyncRecord& driver, const VehicleSyncRecord& vehicle);
Bytes UnoccupiedSyncPayload(uint16_t vehicleId, uint16_t spawnSequence,
                            const VehicleSyncRecord& record);

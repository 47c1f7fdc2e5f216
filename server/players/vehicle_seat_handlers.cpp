#include "server/players/vehicle_seat_handlers.h"

#include <cstdint>

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/entities/vehicle_sync_record.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/sender_operations.h"
#include "transport/bit_stream.h"

namespace {

// Taken only for the vehicle's current spawn: a record about the vehicle
// before its last respawn is stale. The vehicle takes it only from its
// syncer.
void HandleUnoccupiedVehicleSync(CVehiclePool& vehicles, CPlayer& sender,
                                 RakNet::BitStream& payload) {
    // Any sync message ends the sender's away state.
    sender.MarkActive();
    uint16_t vehicleId = 0;
    uint16_t spawnSequence = 0;
    ReadField(&payload, &vehicleId);
    ReadField(&payload, &spawnSequence);
    VehicleSyncRecord record = EmptyVehicleSyncRecord();
    ReadBlock(&payload, &record);
    CVehicle* vehicle = vehicleId != 0 ? vehicles.Get(vehicleId) : nullptr;
    if (vehicle == nullptr || vehicle->GetSpawnSequence() != spawnSequence) {
        return;
    }
    vehicle->Lock();
    vehicle->ApplySync(sender.GetId(), &record);
    vehicle->Release();
}

// A granted entry is told to every viewer of the player.
void HandleEnterVehicleRequest(CVehiclePool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint16_t vehicleId = 0;
    uint8_t entryCodes[3] = {};
    ReadField(&payload, &vehicleId);
    for (uint8_t& code : entryCodes) {
        ReadField(&payload, &code);
    }
    WithBudget(sender, RelayKind::EnterVehicleRequest, [&](CPlayer* player) {
        player->RequestEnterVehicle(vehicleId, entryCodes[0], entryCodes[1], entryCodes[2], false);
    });
}

void HandleEnterVehicleAbort(CVehiclePool&, CPlayer& sender, RakNet::BitStream&) {
    sender.SetEntryGranted(0);
}

}  // namespace

void RegisterVehicleSeatHandlers(CNetwork& network, CVehiclePool& vehicles) {
    network.RegisterHandler(ClientMessage::UnoccupiedVehicleSync, vehicles,
                            HandleUnoccupiedVehicleSync);
    network.RegisterHandler(ClientMessage::EnterVehicleRequest, vehicles,
                            HandleEnterVehicleRequest);
    network.RegisterHandler(ClientMessage::EnterVehicleAbort, vehicles, HandleEnterVehicleAbort);
}

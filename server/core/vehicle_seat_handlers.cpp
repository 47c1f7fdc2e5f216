#include "server/core/vehicle_seat_handlers.h"

#include <cstdint>

#include "server/core/server.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/entities/vehicle_sync_record.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kUnoccupiedVehicleSyncId = 151;
constexpr int kEnterVehicleRequestId = 170;
constexpr int kEnterVehicleAbortId = 171;

// The sender, once the server has started; before that every sync message
// is ignored, its acknowledgement included.
CPlayer* FindStartedSender(int slot) {
    if (g_pServer == nullptr || !g_pServer->IsStarted()) {
        return nullptr;
    }
    CPlayerPool* pool = g_pServer->GetPlayerPool();
    return pool != nullptr ? pool->Get(slot) : nullptr;
}

// Taken only for the vehicle's current spawn: a record about the vehicle
// before its last respawn is stale. The vehicle takes it only from its
// syncer.
void HandleUnoccupiedVehicleSync(int slot, int /*id*/, const unsigned char* payload,
                                 unsigned int length) {
    // The result is tested only after the vehicle pool has been fetched, so the server pointer may
    // still be null on the next line and is checked there again.
    CPlayer* player = FindStartedSender(slot);
    CVehiclePool* vehicles = g_pServer != nullptr ? g_pServer->GetVehiclePool() : nullptr;
    if (player == nullptr || vehicles == nullptr) {
        return;
    }
    // Any sync message ends the sender's away state.
    player->MarkActive();
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    uint16_t vehicleId = 0;
    uint16_t spawnSequence = 0;
    ReadField(&bs, &vehicleId);
    ReadField(&bs, &spawnSequence);
    VehicleSyncRecord record = EmptyVehicleSyncRecord();
    ReadBlock(&bs, &record);
    // Id 0 stands for no vehicle and is also what remains if the id could not be read, so it never
    // reaches the pool.
    CVehicle* vehicle = vehicleId != 0 ? vehicles->Get(vehicleId) : nullptr;
    // The numbers must be equal, not merely newer: with the vehicle at spawn 5, a record marked 4
    // is dropped. The sender has already been marked active by then.
    if (vehicle == nullptr || vehicle->GetSpawnSequence() != spawnSequence) {
        return;
    }
    // The vehicle is locked here, not the player, because it is the object that ApplySync works
    // on. The player's id goes along so that the vehicle can tell who sent the record.
    vehicle->Lock();
    vehicle->ApplySync(player->GetId(), &record);
    vehicle->Release();
}

void HandleEnterVehicleRequest(int slot, int /*id*/, const unsigned char* payload,
                               unsigned int length) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    CPlayer* player = pool != nullptr ? pool->Get(slot) : nullptr;
    // A granted entry is told to every viewer of the player.
    if (player == nullptr || !player->TakeRelayBudget(RelayKind::EnterVehicleRequest)) {
        return;
    }
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    uint16_t vehicleId = 0;
    uint8_t entryCodes[3] = {};
    ReadField(&bs, &vehicleId);
    for (uint8_t& code : entryCodes) {
        ReadField(&bs, &code);
    }
    player->Lock();
    player->RequestEnterVehicle(vehicleId, entryCodes[0], entryCodes[1], entryCodes[2], false);
    player->Release();
}

// The payload is not read: whichever vehicle the client had asked for, the abort sets the player's
// entry grant to 0.
void HandleEnterVehicleAbort(int slot, int /*id*/, const unsigned char* /*payload*/,
                             unsigned int /*length*/) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    if (CPlayer* player = pool != nullptr ? pool->Get(slot) : nullptr) {
        player->SetEntryGranted(0);
    }
}

}  // namespace

void RegisterVehicleSeatHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kUnoccupiedVehicleSyncId, HandleUnoccupiedVehicleSync);
    pNetwork->RegisterHandler(kEnterVehicleRequestId, HandleEnterVehicleRequest);
    pNetwork->RegisterHandler(kEnterVehicleAbortId, HandleEnterVehicleAbort);
}

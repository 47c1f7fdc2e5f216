#include "server/core/vehicle_seat_handlers.h"

#include <cstdint>

#include "server/core/server.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/players/sync_records.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kDriverSyncId = 149;
constexpr int kPassengerSyncId = 150;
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

// A record the payload does not hold whole keeps its initial value.
template <class T>
void ReadRecord(RakNet::BitStream* bs, T* record) {
    T read = *record;
    if (ReadBlock(bs, &read)) {
        *record = read;
    }
}

// The player is held across the intake, whose events may delete it.
template <class F>
void WithSyncingSender(int slot, RakNet::BitStream* bs, F process) {
    CPlayer* player = FindStartedSender(slot);
    if (player == nullptr) {
        return;
    }
    uint32_t sequence = 0;
    ReadField(bs, &sequence);
    player->Lock();
    player->AcknowledgeSequence(sequence);
    process(player);
    player->Release();
}

void HandleDriverSync(int slot, int /*id*/, const unsigned char* payload, unsigned int length) {
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    WithSyncingSender(slot, &bs, [&bs](CPlayer* player) {
        DriverSyncRecord driver = {};
        VehicleSyncRecord vehicle = EmptyVehicleSyncRecord();
        ReadRecord(&bs, &driver);
        ReadRecord(&bs, &vehicle);
        player->ProcessDriverSync(&driver, &vehicle);
    });
}

void HandlePassengerSync(int slot, int /*id*/, const unsigned char* payload,
                         unsigned int length) {
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    WithSyncingSender(slot, &bs, [&bs](CPlayer* player) {
        PassengerSyncRecord record = {};
        ReadRecord(&bs, &record);
        player->ProcessPassengerSync(&record);
    });
}

// Taken only for the vehicle's current spawn: a record about the vehicle
// before its last respawn is stale. The vehicle takes it only from its
// syncer.
void HandleUnoccupiedVehicleSync(int slot, int /*id*/, const unsigned char* payload,
                                 unsigned int length) {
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
    ReadRecord(&bs, &record);
    CVehicle* vehicle = vehicleId != 0 ? vehicles->Get(vehicleId) : nullptr;
    if (vehicle == nullptr || vehicle->GetSpawnSequence() != spawnSequence) {
        return;
    }
    vehicle->Lock();
    vehicle->ApplySync(player->GetId(), &record);
    vehicle->Release();
}

void HandleEnterVehicleRequest(int slot, int /*id*/, const unsigned char* payload,
                               unsigned int length) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    CPlayer* player = pool != nullptr ? pool->Get(slot) : nullptr;
    if (player == nullptr) {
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

void HandleEnterVehicleAbort(int slot, int /*id*/, const unsigned char* /*payload*/,
                             unsigned int /*length*/) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    if (CPlayer* player = pool != nullptr ? pool->Get(slot) : nullptr) {
        player->SetEntryGranted(0);
    }
}

}  // namespace

void RegisterVehicleSeatHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kDriverSyncId, HandleDriverSync);
    pNetwork->RegisterHandler(kPassengerSyncId, HandlePassengerSync);
    pNetwork->RegisterHandler(kUnoccupiedVehicleSyncId, HandleUnoccupiedVehicleSync);
    pNetwork->RegisterHandler(kEnterVehicleRequestId, HandleEnterVehicleRequest);
    pNetwork->RegisterHandler(kEnterVehicleAbortId, HandleEnterVehicleAbort);
}

/*
 * Lets the streamer work on vehicles through a table of plain functions that forward to the
 * vehicle's own methods. An id becomes a vehicle in the one pool that GetVehicleStreamHooks last
 * recorded, so that call must come before a look-up can find anything.
 */
#include "server/entities/vehicle_stream_hooks.h"

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"

namespace {

// The pool the installed table looks vehicles up in.
CVehiclePool* g_pHookedPool = nullptr;

// The id is compared unsigned, before the cast: 4294967295 gives null instead of reaching the pool
// as -1.
CVehicle* GetVehicle(uint32_t id) {
    return g_pHookedPool != nullptr && id <= static_cast<uint32_t>(kMaxVehicles)
               ? g_pHookedPool->Get(static_cast<int32_t>(id))
               : nullptr;
}

uint32_t GetId(CVehicle* vehicle) {
    return vehicle->GetId();
}

CVector GetPosition(CVehicle* vehicle) {
    return *vehicle->GetPosition();
}

int32_t GetWorld(CVehicle* vehicle) {
    return vehicle->GetWorld();
}

void SendCreate(CVehicle* vehicle, CPlayer* player) {
    vehicle->SendStreamInTo(player);
}

void SendDestroy(CVehicle* vehicle, CPlayer* player) {
    vehicle->SendStreamOutTo(player);
}

uint8_t GetDriver(CVehicle* vehicle) {
    return vehicle->GetDriver();
}

uint8_t GetPassenger(CVehicle* vehicle, int32_t seat) {
    return vehicle->GetPassenger(seat);
}

uint8_t GetSyncKind(CVehicle* vehicle) {
    return static_cast<uint8_t>(vehicle->GetSyncKind());
}

uint8_t GetSyncer(CVehicle* vehicle) {
    return vehicle->GetSyncer();
}

void ElectSyncer(CVehicle* vehicle, uint8_t playerId, float distance) {
    vehicle->ElectSyncer(playerId, distance);
}

void ReassignSyncer(CVehicle* vehicle) {
    vehicle->ReassignSyncer();
}

void ClearSyncer(CVehicle* vehicle) {
    vehicle->ClearSyncer();
}

void Lock(CVehicle* vehicle) {
    vehicle->Lock();
}

bool Release(CVehicle* vehicle) {
    return vehicle->Release();
}

bool IsMarked(CVehicle* vehicle) {
    return vehicle->IsMarkedForDeletion();
}

// Filled by position. Neighbours such as ReassignSyncer, ClearSyncer and Lock share a signature,
// so a swapped pair would compile and call the wrong method.
const StreamVehicleHooks g_VehicleStreamHooks = {
    {&GetVehicle, &GetId, &GetPosition, &GetWorld, nullptr, &SendCreate, &SendDestroy},
    &GetDriver,
    &GetPassenger,
    &GetSyncKind,
    &GetSyncer,
    &ElectSyncer,
    &ReassignSyncer,
    &ClearSyncer,
    &Lock,
    &Release,
    &IsMarked,
};

}  // namespace

// There is one table and one recorded pool: a second call redirects the look-ups of everyone who
// holds the table. The pool is not owned and must outlive its use here; passing null makes each
// look-up answer null.
const StreamVehicleHooks* GetVehicleStreamHooks(CVehiclePool* pPool) {
    g_pHookedPool = pPool;
    return &g_VehicleStreamHooks;
}

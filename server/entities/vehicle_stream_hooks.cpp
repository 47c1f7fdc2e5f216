/*
 * Lets the streamer work with vehicles through a table of plain function pointers. The streamer
 * finds a vehicle by id through the table's pool pointer, then hands that vehicle back to the
 * other functions, each of which forwards to one method. Nothing is stored here; all state stays
 * in the vehicle and its pool.
 */
#include "server/entities/vehicle_stream_hooks.h"

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"

namespace {

// The pool travels as an untyped pointer, so the cast must name the type that
// GetVehicleStreamHooks stored. The id is compared unsigned, which turns away huge values before
// the cast could make them negative.
CVehicle* GetVehicle(const void* pool, uint32_t id) {
    return pool != nullptr && id <= static_cast<uint32_t>(kMaxVehicles)
               ? static_cast<const CVehiclePool*>(pool)->Get(static_cast<int32_t>(id))
               : nullptr;
}

uint32_t GetId(CVehicle* vehicle) {
    return vehicle->GetId();
}

CVector GetPosition(CVehicle* vehicle) {
    // Returned by value, so the caller holds no pointer into the vehicle.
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

// A proposal, not an order: a seated driver or passenger keeps the role, and so does a proximity
// syncer still within the margin.
void ElectSyncer(CVehicle* vehicle, uint8_t playerId, float distance) {
    vehicle->ElectSyncer(playerId, distance);
}

void ReassignSyncer(CVehicle* vehicle) {
    vehicle->ReassignSyncer();
}

// Unlike ReassignSyncer, this looks for no successor and also works on a vehicle marked for
// deletion.
void ClearSyncer(CVehicle* vehicle) {
    vehicle->ClearSyncer();
}

// Each Lock needs its Release. While the vehicle is held, a deletion only marks it, so IsMarked
// has to be asked before the vehicle is used further.
void Lock(CVehicle* vehicle) {
    vehicle->Lock();
}

bool Release(CVehicle* vehicle) {
    return vehicle->Release();
}

bool IsMarked(CVehicle* vehicle) {
    return vehicle->IsMarkedForDeletion();
}

}  // namespace

StreamVehicleHooks GetVehicleStreamHooks(CVehiclePool* pPool) {
    StreamVehicleHooks hooks;
    // The table keeps a bare pointer, so the pool must outlive every copy of it.
    hooks.entity.pPool = pPool;
    hooks.entity.pfnGet = &GetVehicle;
    hooks.entity.pfnGetId = &GetId;
    hooks.entity.pfnGetPosition = &GetPosition;
    hooks.entity.pfnGetWorld = &GetWorld;
    hooks.entity.pfnSendCreate = &SendCreate;
    hooks.entity.pfnSendDestroy = &SendDestroy;
    hooks.pfnGetDriver = &GetDriver;
    hooks.pfnGetPassenger = &GetPassenger;
    hooks.pfnGetSyncKind = &GetSyncKind;
    hooks.pfnGetSyncer = &GetSyncer;
    hooks.pfnElectSyncer = &ElectSyncer;
    hooks.pfnReassignSyncer = &ReassignSyncer;
    hooks.pfnClearSyncer = &ClearSyncer;
    hooks.pfnLock = &Lock;
    hooks.pfnRelease = &Release;
    hooks.pfnIsMarked = &IsMarked;
    return hooks;
}

// Slots 187, 188 and 227 of the plugin function table: putting a player in
// a vehicle seat, taking it out, and the vehicle it stands on.
#include "server/core/server.h"
#include "server/entities/vehicle_pool.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/slot_lookup.h"

namespace {

int32_t ZORV_CDECL PutPlayerInVehicle(int32_t playerId, int32_t vehicleId, int32_t seat,
                                      int32_t makeRoom, int32_t warp) {
    CPlayer* player = FindPlayer(playerId);
    CVehicle* vehicle = FindInPool(PoolOf(&CServer::GetVehiclePool), vehicleId);
    return player != nullptr && vehicle != nullptr
               ? player->PutInVehicle(vehicle, seat, makeRoom, warp)
               : 0;
}

// The client is told its own position first, so that it leaves the seat
// where the server has it.
int32_t ZORV_CDECL RemovePlayerFromVehicle(int32_t playerId) {
    CPlayer* player = FindPlayer(playerId);
    if (player == nullptr || player->GetVehicleState() == VEHICLE_ENTRY_NONE) {
        return 0;
    }
    player->SetPositionVector(player->GetPosition(), true);
    player->LeaveVehicle(true);
    return 1;
}

int32_t ZORV_CDECL GetPlayerStandingVehicle(int32_t playerId) {
    return OnPlayer(playerId, -1, [](CPlayer* player) { return player->GetStandingVehicle(); });
}

}  // namespace

void FillPlayerVehiclePluginSlots(PluginFunctionTable* pTable) {
    pTable->PutPlayerInVehicle = PutPlayerInVehicle;
    pTable->RemovePlayerFromVehicle = RemovePlayerFromVehicle;
    pTable->GetPlayerStandingVehicle = GetPlayerStandingVehicle;
}

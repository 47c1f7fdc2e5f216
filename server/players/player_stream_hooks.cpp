/*
 * Fills two tables of function pointers through which the streamer and the vehicles act on
 * players. The small functions ahead of the builders give CPlayer's methods the plain-function
 * form that the tables need. The streamer's table also carries the pool that its lookup searches,
 * so the pool has to outlive the table. Apart from that lookup, the functions use the player they
 * are given without a null check, so a caller tests the lookup's answer first. The key message at
 * the end goes straight to the network and uses neither table.
 */
#include "server/players/player_stream_hooks.h"

#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"

namespace {

CPlayer* GetPlayer(CPlayerPool* pool, uint32_t id) {
    // The id is compared unsigned before the cast, so -1, which arrives as 4294967295, gives null
    // instead of reaching the pool.
    return pool != nullptr && id < static_cast<uint32_t>(kMaxPlayers)
               ? pool->Get(static_cast<int32_t>(id))
               : nullptr;
}

uint8_t GetId(CPlayer* player) {
    return player->GetId();
}

bool IsSpawned(CPlayer* player) {
    return player->IsSpawned();
}

uint16_t GetWorld(CPlayer* player) {
    return player->GetWorld();
}

bool CanSeeWorld(CPlayer* player, int32_t world) {
    return player->CanSeeWorld(world);
}

CVector GetPosition(CPlayer* player) {
    return player->GetPositionCopy();
}

CVector GetAverageSpeed(CPlayer* player) {
    return player->GetAverageSpeed();
}

uint8_t GetSpectateTarget(CPlayer* player) {
    return player->GetSpectateTarget();
}

uint16_t GetVehicleId(CPlayer* player) {
    return player->GetVehicleId();
}

void SendStreamInTo(CPlayer* player, CPlayer* viewer) {
    player->SendStreamInTo(viewer);
}

void SendStreamOutTo(CPlayer* player, CPlayer* viewer) {
    player->SendStreamOutTo(viewer);
}

void LeaveVehicle(CPlayer* player) {
    player->LeaveVehicle(true);
}

void PushSpeedSample(CPlayer* player, CVector speed) {
    player->PushSpeedSample(speed);
}

bool IsStandingOn(CPlayer* player, uint16_t vehicleId) {
    return player->IsStandingOn(vehicleId);
}

void Eject(CPlayer* player) {
    // Moving the player to where it already is takes it out of its seat, resends the position and
    // puts it on foot. The second leave covers a player marked for deletion, for whom the move
    // does nothing, and one that a plugin seated again during the move.
    player->SetPositionVector(player->GetPosition(), true);
    player->LeaveVehicle(true);
}

// A message id without a budget of its own passes.
bool TakeRelayBudget(CPlayer* player, int32_t messageId) {
    RelayKind kind;
    // The kind is read only after FindRelayKind has answered true; the order of the two tests
    // keeps an unset kind from being used.
    return !FindRelayKind(messageId, &kind) || player->TakeRelayBudget(kind);
}

}  // namespace

StreamPlayerHooks GetPlayerStreamHooks(CPlayerPool* pPool) {
    // A hook added to the struct has to be assigned here as well.
    StreamPlayerHooks hooks;
    hooks.pPlayers = pPool;
    hooks.pfnGet = &GetPlayer;
    hooks.pfnGetId = &GetId;
    hooks.pfnIsSpawned = &IsSpawned;
    hooks.pfnGetWorld = &GetWorld;
    hooks.pfnCanSeeWorld = &CanSeeWorld;
    hooks.pfnGetPosition = &GetPosition;
    hooks.pfnGetAverageSpeed = &GetAverageSpeed;
    hooks.pfnGetSpectateTarget = &GetSpectateTarget;
    hooks.pfnGetVehicleId = &GetVehicleId;
    hooks.pfnSendStreamInTo = &SendStreamInTo;
    hooks.pfnSendStreamOutTo = &SendStreamOutTo;
    hooks.pfnLeaveVehicle = &LeaveVehicle;
    return hooks;
}

VehiclePlayerHooks GetVehiclePlayerHooks() {
    VehiclePlayerHooks hooks;
    hooks.pfnPushSpeedSample = &PushSpeedSample;
    hooks.pfnIsStandingOn = &IsStandingOn;
    hooks.pfnEject = &Eject;
    hooks.pfnTakeRelayBudget = &TakeRelayBudget;
    return hooks;
}

void SendStreamKeySetUpdate(void* pNetwork, int32_t nPlayerId, const uint8_t* pPayload,
                            uint32_t nLength) {
    COutgoingMessage message(ServerMessage::StreamKeySetUpdate);
    message.WriteBytes(pPayload, nLength);
    // The untyped pointer is cast without a check, so it must point to a CNetwork. Any negative id
    // is sent as -1.
    static_cast<CNetwork*>(pNetwork)->SendToPlayer(nPlayerId < 0 ? -1 : nPlayerId, message);
}

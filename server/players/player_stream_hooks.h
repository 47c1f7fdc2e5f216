// The player kind of the streamer: how it reads a player and has one send
// its stream messages.
#pragma once

#include <cstdint>

#include "server/entities/vehicle_player_hooks.h"
#include "server/streaming/stream_hooks.h"

class CPlayerPool;

// The table, looking players up in pPool.
StreamPlayerHooks GetPlayerStreamHooks(CPlayerPool* pPool);
// What the vehicles have their occupants and nearby players do.
VehiclePlayerHooks GetVehiclePlayerHooks();
// The streamer's key messages (219) on their way to the players: the
// payload the key set wrote, after the id, to a player or to every
// connection for -1, through the network that pNetwork points to.
void SendStreamKeySetUpdate(void* pNetwork, int32_t nPlayerId, const uint8_t* pPayload,
                            uint32_t nLength);

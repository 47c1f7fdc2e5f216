// Slots 81 and 82 of the plugin function table, an explosion and a sound for
// the players near a point; slot 225, a byte pair to a player's viewers and
// the player; and slot 228, the object a player stands on.
#include "server/core/server.h"
#include "server/players/player.h"
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/table_context.h"

namespace {

int32_t ZORV_CDECL CreateExplosion(int32_t world, int32_t type, float x, float y, float z,
                                   int32_t responsiblePlayerId, int32_t flag) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    CPlayer* responsible = FindPlayer(responsiblePlayerId);
    server->CreateExplosion(static_cast<uint32_t>(world), static_cast<uint32_t>(type), x, y, z,
                            responsible, static_cast<uint8_t>(flag));
    return 1;
}

int32_t ZORV_CDECL PlaySound(int32_t world, int32_t sound, float x, float y, float z) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    server->PlaySound(static_cast<uint32_t>(world), static_cast<uint32_t>(sound), x, y, z);
    return 1;
}

int32_t ZORV_CDECL SendPlayerBytePair(int32_t playerId, int32_t a, int32_t b) {
    return ActOnPlayer(playerId, [&](CPlayer* player) {
        player->SendPair167(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
    });
}

int32_t ZORV_CDECL GetPlayerStandingObject(int32_t playerId) {
    return OnPlayer(playerId, -1, [](CPlayer* player) { return player->GetStandingObject(); });
}

}  // namespace

void FillEffectPluginSlots(PluginFunctionTable* pTable) {
    pTable->CreateExplosion = CreateExplosion;
    pTable->PlaySound = PlaySound;
    pTable->SendPlayerBytePair = SendPlayerBytePair;
    pTable->GetPlayerStandingObject = GetPlayerStandingObject;
}

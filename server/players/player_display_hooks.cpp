#include "server/players/player_display_hooks.h"

#include "server/core/server.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"

namespace {

CPlayer* GetPlayer(int32_t id) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    return pool != nullptr ? pool->Get(id) : nullptr;
}

bool CanSeeWorld(CPlayer* player, int32_t world) {
    return player->CanSeeWorld(world);
}

void Send(CPlayer* player, RakNet::BitStream* message, int id) {
    if (g_pNetwork == nullptr) {
        return;
    }
    if (player != nullptr) {
        g_pNetwork->SendMessage(player->GetId(), message, id);
    } else {
        g_pNetwork->BroadcastMessage(message, id);
    }
}

void PoolChange(int32_t kind, int32_t id, int32_t deleted) {
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnEntityPoolChange(kind, id, deleted);
    }
}

void KeyBindDown(CPlayer* player, int32_t slot) {
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnKeyBindDown(player, slot);
    }
}

void KeyBindUp(CPlayer* player, int32_t slot) {
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnKeyBindUp(player, slot);
    }
}

const DisplayHooks g_PlayerDisplayHooks = {
    &GetPlayer, &CanSeeWorld, &Send, &PoolChange, &KeyBindDown, &KeyBindUp,
};

}  // namespace

const DisplayHooks* GetPlayerDisplayHooks() {
    return &g_PlayerDisplayHooks;
}

#include "server/players/player_display_hooks.h"

#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"

namespace {

CPlayerPool* g_pDisplayPool = nullptr;

CPlayer* GetPlayer(int32_t id) {
    return g_pDisplayPool != nullptr ? g_pDisplayPool->Get(id) : nullptr;
}

uint8_t GetId(CPlayer* player) {
    return player->GetId();
}

bool CanSeeWorld(CPlayer* player, int32_t world) {
    return player->CanSeeWorld(world);
}

void KeyBindDown(CPlayer* player, int32_t slot) {
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnKeyBindDown(EventOf(player), slot);
    }
}

void KeyBindUp(CPlayer* player, int32_t slot) {
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnKeyBindUp(EventOf(player), slot);
    }
}

const DisplayHooks g_PlayerDisplayHooks = {
    &GetPlayer, &GetId, &CanSeeWorld, &KeyBindDown, &KeyBindUp,
};

}  // namespace

const DisplayHooks* GetPlayerDisplayHooks() {
    return &g_PlayerDisplayHooks;
}

void SetPlayerDisplayPool(CPlayerPool* pPool) {
    g_pDisplayPool = pPool;
}

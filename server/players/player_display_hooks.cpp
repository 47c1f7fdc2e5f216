/*
 * Fills a table of plain function pointers whose targets forward to the pool, to a player or to
 * that player's plugins.
 */
#include "server/players/player_display_hooks.h"

#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"

namespace {

CPlayer* GetPlayer(CPlayerPool* pool, int32_t id) {
    return pool != nullptr ? pool->Get(id) : nullptr;
}

// Unlike the lookup, this and the functions below need a non-null player, so a caller tests the
// lookup's result first.
uint8_t GetId(CPlayer* player) {
    return player->GetId();
}

bool CanSeeWorld(CPlayer* player, int32_t world) {
    return player->CanSeeWorld(world);
}

void KeyBindDown(CPlayer* player, int32_t slot) {
    // Without a plugin manager the key event is dropped.
    if (CPluginManager* plugins = player->GetPlugins()) {
        plugins->OnKeyBindDown(EventOf(player), slot);
    }
}

void KeyBindUp(CPlayer* player, int32_t slot) {
    if (CPluginManager* plugins = player->GetPlugins()) {
        plugins->OnKeyBindUp(EventOf(player), slot);
    }
}

}  // namespace

DisplayHooks GetPlayerDisplayHooks(CPlayerPool* pPool) {
    DisplayHooks hooks;
    // Only the pointer is stored, so the pool must outlive the use of the table.
    hooks.pPlayers = pPool;
    hooks.pfnGetPlayer = &GetPlayer;
    hooks.pfnGetId = &GetId;
    hooks.pfnCanSeeWorld = &CanSeeWorld;
    hooks.pfnKeyBindDown = &KeyBindDown;
    hooks.pfnKeyBindUp = &KeyBindUp;
    return hooks;
}

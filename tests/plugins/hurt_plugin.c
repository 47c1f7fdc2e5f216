/* A game mode for the sync tests: a player whose name begins with "Hurt"
 * has its health set to 50 by the server as it spawns. */
#include <string.h>

#include "tests/plugins/test_plugin.h"

static PluginFunctionTable* g_pFuncs;

static void ZORV_CDECL OnPlayerSpawn(int32_t playerId) {
    char name[32] = {0};
    g_pFuncs->GetPlayerName(playerId, name, (int32_t)sizeof(name));
    if (strncmp(name, "Hurt", 4) == 0) {
        g_pFuncs->SetPlayerHealth(playerId, 50.0f);
    }
}

ZORV_TEST_PLUGIN_ENTRY {
    (void)info;
    g_pFuncs = functions;
    callbacks->OnPlayerSpawn = OnPlayerSpawn;
    return 1;
}

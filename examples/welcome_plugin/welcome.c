/*
 * A minimal Zorv server plugin: it says hello in the log when it is loaded
 * and when the server is up, greets every player who joins with a chat line,
 * and logs who leaves and why.
 *
 * Build it on Linux (the header is the only file it needs):
 *
 *     gcc -shared -fPIC -O2 -fvisibility=hidden -I<server>/server/plugins \
 *         -o welcome.dll welcome.c
 *     gcc -m32 -shared -fPIC -O2 -fvisibility=hidden -I<server>/server/plugins \
 *         -o welcome.dll welcome.c         (for a 32-bit server)
 *
 * then copy welcome.dll into the server's "plugins" folder and add
 * "plugins welcome" to server.cfg.
 */
#include <stdint.h>

#include "zorv_plugin_api.h"

/* The server's operations: valid for the whole run. */
static PluginFunctionTable* g_pFunctions;
static int32_t g_nPluginId;

static const uint32_t WELCOME_COLOUR = 0x40C040FF; /* green, fully opaque */

static const char* const g_aszReasons[] = {"timeout", "quit", "kicked", "crashed",
                                           "probable cheating"};

/* The first event in which the server object and its pools exist: from here
 * on every operation of the table may be called. */
static int32_t ZORV_CDECL OnServerInitialise(void) {
    ServerSettings settings;
    settings.structSize = sizeof(settings);
    g_pFunctions->GetServerSettings(&settings);
    g_pFunctions->LogMessage("[welcome] ready: '%s' on port %u", settings.serverName,
                             (unsigned)settings.port);
    return 1; /* 0 would stop the server */
}

static void ZORV_CDECL OnPlayerConnect(int32_t playerId) {
    g_pFunctions->SendClientMessage(playerId, WELCOME_COLOUR, "Welcome, player %d!", (int)playerId);
    g_pFunctions->LogMessage("[welcome] greeted player %d", (int)playerId);
}

/* The id stays valid for the whole call; once the call returns, the slot may
 * be taken by the next player who joins. */
static void ZORV_CDECL OnPlayerDisconnect(int32_t playerId, int32_t reason) {
    const char* why = reason >= 0 && reason <= 4 ? g_aszReasons[reason] : "unknown";
    g_pFunctions->LogMessage("[welcome] player %d left (%s)", (int)playerId, why);
}

static void ZORV_CDECL OnServerShutdown(void) {
    g_pFunctions->LogMessage("[welcome] goodbye");
}

/* Called once while the server starts, before the server object exists:
 * only the plugin registry, GetServerVersion, GetTime, LogMessage,
 * SendPluginCommand and ShutdownServer work here. */
__attribute__((visibility("default"))) uint32_t ZORV_CDECL
ZorvPluginInit(PluginFunctionTable* functions, PluginCallbackTable* callbacks, PluginInfo* info) {
    g_pFunctions = functions;
    g_nPluginId = info->pluginId;
    callbacks->OnServerInitialise = OnServerInitialise;
    callbacks->OnPlayerConnect = OnPlayerConnect;
    callbacks->OnPlayerDisconnect = OnPlayerDisconnect;
    callbacks->OnServerShutdown = OnServerShutdown;
    functions->LogMessage("[welcome] loaded as plugin %d for server version %u", (int)g_nPluginId,
                          (unsigned)functions->GetServerVersion());
    return 1; /* 0 would leave the plugin out */
}

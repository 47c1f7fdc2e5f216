/* A test plugin that hands every event to the host test program.
 *
 * The host exports ZorvTestHook; each copy of this library (loaded under its
 * own name) calls it with its plugin name, the callback's entry number (0 for
 * the entry point itself) and up to four arguments. The hook's answer is the
 * answer of the entry point and of every callback that answers. The entry
 * point hands the hook the callback table (a) and the plugin record (b), so a
 * test can change entries later. */
#include <stdint.h>
#include <string.h>

#include "tests/plugins/test_plugin.h"

extern int32_t ZorvTestHook(const char* plugin, int32_t event, intptr_t a, intptr_t b, intptr_t c,
                            intptr_t d) __attribute__((weak));

static char g_szName[32];

static int32_t Hook(int32_t event, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return ZorvTestHook != 0 ? ZorvTestHook(g_szName, event, a, b, c, d) : 1;
}

static intptr_t FloatBits(float f) {
    int32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

/* One callback per entry, handing the hook its entry number and up to four
 * arguments: HOOK for the entries without an answer, ANSWER_HOOK for those
 * whose answer is the hook's. */
#define HOOK_ARGS(n, a, b, c, d) Hook(n, (intptr_t)(a), (intptr_t)(b), (intptr_t)(c), (intptr_t)(d))
#define HOOK(n, name, params, a, b, c, d)    \
    static void ZORV_CDECL Cb##name params { \
        HOOK_ARGS(n, a, b, c, d);            \
    }
#define ANSWER_HOOK(n, name, params, a, b, c, d) \
    static int32_t ZORV_CDECL Cb##name params {  \
        return HOOK_ARGS(n, a, b, c, d);         \
    }

ANSWER_HOOK(1, OnServerInitialise, (void), 0, 0, 0, 0)
HOOK(2, OnServerShutdown, (void), 0, 0, 0, 0)
HOOK(3, OnServerFrame, (float elapsedSeconds), FloatBits(elapsedSeconds), 0, 0, 0)
HOOK(4, OnPlayerConnect, (int32_t playerId), playerId, 0, 0, 0)
HOOK(5, OnPlayerDisconnect, (int32_t playerId, int32_t reason), playerId, reason, 0, 0)
HOOK(6, OnPlayerClientFlagSet, (int32_t playerId), playerId, 0, 0, 0)
HOOK(7, OnPlayerClientFlagCleared, (int32_t playerId), playerId, 0, 0, 0)
ANSWER_HOOK(8, OnPlayerRequestClass, (int32_t playerId, int32_t classIndex), playerId, classIndex,
            0, 0)
ANSWER_HOOK(9, OnPlayerRequestSpawn, (int32_t playerId), playerId, 0, 0, 0)
HOOK(10, OnPlayerSpawn, (int32_t playerId), playerId, 0, 0, 0)
HOOK(11, OnPlayerDeath, (int32_t playerId, int32_t killerId, int32_t reason, int32_t bodyPart),
     playerId, killerId, reason, bodyPart)
HOOK(12, OnPlayerUpdate, (int32_t playerId, int32_t updateType), playerId, updateType, 0, 0)
ANSWER_HOOK(13, OnPlayerRequestEnterVehicle, (int32_t playerId, int32_t vehicleId, int32_t seat),
            playerId, vehicleId, seat, 0)
HOOK(14, OnPlayerEnterVehicle, (int32_t playerId, int32_t vehicleId, int32_t seat), playerId,
     vehicleId, seat, 0)
HOOK(15, OnPlayerExitVehicle, (int32_t playerId, int32_t vehicleId), playerId, vehicleId, 0, 0)
HOOK(16, OnPlayerNameChange, (int32_t playerId, const char* oldName, const char* newName), playerId,
     oldName, newName, 0)
HOOK(17, OnPlayerStateChange, (int32_t playerId, int32_t oldState, int32_t newState), playerId,
     oldState, newState, 0)
HOOK(18, OnPlayerActionChange, (int32_t playerId, int32_t oldAction, int32_t newAction), playerId,
     oldAction, newAction, 0)
HOOK(19, OnPlayerStatusBit0Change, (int32_t playerId, int32_t value), playerId, value, 0, 0)
HOOK(20, OnPlayerStatusBit1Change, (int32_t playerId, int32_t value), playerId, value, 0, 0)
HOOK(21, OnPlayerKeysChange, (int32_t playerId, int32_t oldKeys, int32_t newKeys), playerId,
     oldKeys, newKeys, 0)
ANSWER_HOOK(22, OnPickupPickAttempt, (int32_t pickupId, int32_t playerId), pickupId, playerId, 0, 0)
HOOK(23, OnPickupPicked, (int32_t pickupId, int32_t playerId), pickupId, playerId, 0, 0)
HOOK(24, ReservedCallback24, (void), 0, 0, 0, 0)
HOOK(25, OnVehicleUpdate, (int32_t vehicleId, int32_t updateType), vehicleId, updateType, 0, 0)
HOOK(26, OnVehicleExplode, (int32_t vehicleId), vehicleId, 0, 0, 0)
HOOK(27, OnVehicleRespawn, (int32_t vehicleId), vehicleId, 0, 0, 0)
HOOK(28, OnObjectShot, (int32_t objectId, int32_t playerId, int32_t weapon), objectId, playerId,
     weapon, 0)
HOOK(29, OnObjectTouched, (int32_t objectId, int32_t playerId), objectId, playerId, 0, 0)
ANSWER_HOOK(30, OnPlayerChat, (int32_t playerId, const char* text), playerId, text, 0, 0)
ANSWER_HOOK(31, OnPlayerCommand, (int32_t playerId, const char* text), playerId, text, 0, 0)
ANSWER_HOOK(32, OnPlayerPrivateMessage, (int32_t playerId, int32_t targetId, const char* text),
            playerId, targetId, text, 0)
HOOK(33, OnPluginCommand, (uint32_t commandId, const char* text), commandId, text, 0, 0)
ANSWER_HOOK(34, OnIncomingConnection, (const char* name, const char* password, const char* address),
            name, password, address, 0)
HOOK(35, OnEntityPoolChange, (int32_t entityType, int32_t id, int32_t deleted), entityType, id,
     deleted, 0)
HOOK(36, OnKeyBindDown, (int32_t playerId, int32_t bindId), playerId, bindId, 0, 0)
HOOK(37, OnKeyBindUp, (int32_t playerId, int32_t bindId), playerId, bindId, 0, 0)
HOOK(38, OnPlayerAwayChange, (int32_t playerId, int32_t away), playerId, away, 0, 0)
HOOK(39, OnPlayerSpectate, (int32_t playerId, int32_t targetId), playerId, targetId, 0, 0)
HOOK(40, OnClientData, (int32_t playerId, const char* data), playerId, data, 0, 0)
HOOK(41, OnServerPerformanceReport,
     (int32_t count, const char* const* names, const uint64_t* totals), count, names, totals, 0)
HOOK(42, OnCheckpointEntered, (int32_t checkpointId, int32_t playerId), checkpointId, playerId, 0,
     0)
HOOK(43, OnCheckpointExited, (int32_t checkpointId, int32_t playerId), checkpointId, playerId, 0, 0)
HOOK(44, OnSphereEntered, (int32_t sphereId, int32_t playerId), sphereId, playerId, 0, 0)
HOOK(45, OnSphereExited, (int32_t sphereId, int32_t playerId), sphereId, playerId, 0, 0)

ZORV_TEST_PLUGIN_ENTRY {
    (void)functions;
    memcpy(g_szName, info->name, sizeof(g_szName));
    ZORV_TEST_SET_EVERY_CALLBACK()
    return (uint32_t)Hook(0, (intptr_t)callbacks, (intptr_t)info, 0, 0);
}

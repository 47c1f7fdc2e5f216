/* A plugin that records every event it receives, one line each, to
 * "events.txt" in the server's working folder: "<plugin name> <entry number>"
 * followed by the event's arguments. The entry point writes "entry" with the
 * plugin's id. A copy whose name begins with "deny" refuses every allow/deny
 * event; the others allow them. Each line is flushed at once, so the file is
 * complete whatever way the server ends. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "server/plugins/zorv_plugin_api.h"

static char g_szName[32];
static FILE* g_pEvents;

static int32_t Answer(void) {
    return strncmp(g_szName, "deny", 4) == 0 ? 0 : 1;
}

static void Record(const char* text) {
    if (g_pEvents == NULL) {
        g_pEvents = fopen("events.txt", "a");
    }
    if (g_pEvents != NULL) {
        fprintf(g_pEvents, "%s %s\n", g_szName, text);
        fflush(g_pEvents);
    }
}

static int32_t ZORV_CDECL CbOnServerInitialise(void) {
    char line[1024];
    snprintf(line, sizeof(line), "1");
    Record(line);
    return 1;
}

static void ZORV_CDECL CbOnServerShutdown(void) {
    char line[1024];
    snprintf(line, sizeof(line), "2");
    Record(line);
}

static void ZORV_CDECL CbOnServerFrame(float elapsedSeconds) {
    char line[1024];
    snprintf(line, sizeof(line), "3 %.3f", (double)elapsedSeconds);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerConnect(int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "4 %" PRId32 "", playerId);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerDisconnect(int32_t playerId, int32_t reason) {
    char line[1024];
    snprintf(line, sizeof(line), "5 %" PRId32 " %" PRId32 "", playerId, reason);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerClientFlagSet(int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "6 %" PRId32 "", playerId);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerClientFlagCleared(int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "7 %" PRId32 "", playerId);
    Record(line);
}

static int32_t ZORV_CDECL CbOnPlayerRequestClass(int32_t playerId, int32_t classIndex) {
    char line[1024];
    snprintf(line, sizeof(line), "8 %" PRId32 " %" PRId32 "", playerId, classIndex);
    Record(line);
    return Answer();
}

static int32_t ZORV_CDECL CbOnPlayerRequestSpawn(int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "9 %" PRId32 "", playerId);
    Record(line);
    return Answer();
}

static void ZORV_CDECL CbOnPlayerSpawn(int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "10 %" PRId32 "", playerId);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerDeath(int32_t playerId, int32_t killerId, int32_t reason,
                                       int32_t bodyPart) {
    char line[1024];
    snprintf(line, sizeof(line), "11 %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 "", playerId,
             killerId, reason, bodyPart);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerUpdate(int32_t playerId, int32_t updateType) {
    char line[1024];
    snprintf(line, sizeof(line), "12 %" PRId32 " %" PRId32 "", playerId, updateType);
    Record(line);
}

static int32_t ZORV_CDECL CbOnPlayerRequestEnterVehicle(int32_t playerId, int32_t vehicleId,
                                                        int32_t seat) {
    char line[1024];
    snprintf(line, sizeof(line), "13 %" PRId32 " %" PRId32 " %" PRId32 "", playerId, vehicleId,
             seat);
    Record(line);
    return Answer();
}

static void ZORV_CDECL CbOnPlayerEnterVehicle(int32_t playerId, int32_t vehicleId, int32_t seat) {
    char line[1024];
    snprintf(line, sizeof(line), "14 %" PRId32 " %" PRId32 " %" PRId32 "", playerId, vehicleId,
             seat);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerExitVehicle(int32_t playerId, int32_t vehicleId) {
    char line[1024];
    snprintf(line, sizeof(line), "15 %" PRId32 " %" PRId32 "", playerId, vehicleId);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerNameChange(int32_t playerId, const char* oldName,
                                            const char* newName) {
    char line[1024];
    snprintf(line, sizeof(line), "16 %" PRId32 " %s %s", playerId, oldName, newName);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerStateChange(int32_t playerId, int32_t oldState, int32_t newState) {
    char line[1024];
    snprintf(line, sizeof(line), "17 %" PRId32 " %" PRId32 " %" PRId32 "", playerId, oldState,
             newState);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerActionChange(int32_t playerId, int32_t oldAction,
                                              int32_t newAction) {
    char line[1024];
    snprintf(line, sizeof(line), "18 %" PRId32 " %" PRId32 " %" PRId32 "", playerId, oldAction,
             newAction);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerStatusBit0Change(int32_t playerId, int32_t value) {
    char line[1024];
    snprintf(line, sizeof(line), "19 %" PRId32 " %" PRId32 "", playerId, value);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerStatusBit1Change(int32_t playerId, int32_t value) {
    char line[1024];
    snprintf(line, sizeof(line), "20 %" PRId32 " %" PRId32 "", playerId, value);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerKeysChange(int32_t playerId, int32_t oldKeys, int32_t newKeys) {
    char line[1024];
    snprintf(line, sizeof(line), "21 %" PRId32 " %" PRId32 " %" PRId32 "", playerId, oldKeys,
             newKeys);
    Record(line);
}

static int32_t ZORV_CDECL CbOnPickupPickAttempt(int32_t pickupId, int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "22 %" PRId32 " %" PRId32 "", pickupId, playerId);
    Record(line);
    return Answer();
}

static void ZORV_CDECL CbOnPickupPicked(int32_t pickupId, int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "23 %" PRId32 " %" PRId32 "", pickupId, playerId);
    Record(line);
}

static void ZORV_CDECL CbReservedCallback24(void) {
    char line[1024];
    snprintf(line, sizeof(line), "24");
    Record(line);
}

static void ZORV_CDECL CbOnVehicleUpdate(int32_t vehicleId, int32_t updateType) {
    char line[1024];
    snprintf(line, sizeof(line), "25 %" PRId32 " %" PRId32 "", vehicleId, updateType);
    Record(line);
}

static void ZORV_CDECL CbOnVehicleExplode(int32_t vehicleId) {
    char line[1024];
    snprintf(line, sizeof(line), "26 %" PRId32 "", vehicleId);
    Record(line);
}

static void ZORV_CDECL CbOnVehicleRespawn(int32_t vehicleId) {
    char line[1024];
    snprintf(line, sizeof(line), "27 %" PRId32 "", vehicleId);
    Record(line);
}

static void ZORV_CDECL CbOnObjectShot(int32_t objectId, int32_t playerId, int32_t weapon) {
    char line[1024];
    snprintf(line, sizeof(line), "28 %" PRId32 " %" PRId32 " %" PRId32 "", objectId, playerId,
             weapon);
    Record(line);
}

static void ZORV_CDECL CbOnObjectTouched(int32_t objectId, int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "29 %" PRId32 " %" PRId32 "", objectId, playerId);
    Record(line);
}

static int32_t ZORV_CDECL CbOnPlayerChat(int32_t playerId, const char* text) {
    char line[1024];
    snprintf(line, sizeof(line), "30 %" PRId32 " %s", playerId, text);
    Record(line);
    return Answer();
}

static int32_t ZORV_CDECL CbOnPlayerCommand(int32_t playerId, const char* text) {
    char line[1024];
    snprintf(line, sizeof(line), "31 %" PRId32 " %s", playerId, text);
    Record(line);
    return Answer();
}

static int32_t ZORV_CDECL CbOnPlayerPrivateMessage(int32_t playerId, int32_t targetId,
                                                   const char* text) {
    char line[1024];
    snprintf(line, sizeof(line), "32 %" PRId32 " %" PRId32 " %s", playerId, targetId, text);
    Record(line);
    return Answer();
}

static void ZORV_CDECL CbOnPluginCommand(uint32_t commandId, const char* text) {
    char line[1024];
    snprintf(line, sizeof(line), "33 %" PRIu32 " %s", commandId, text);
    Record(line);
}

static int32_t ZORV_CDECL CbOnIncomingConnection(const char* name, const char* password,
                                                 const char* address) {
    char line[1024];
    snprintf(line, sizeof(line), "34 %s %s %s", name, password, address);
    Record(line);
    return Answer();
}

static void ZORV_CDECL CbOnEntityPoolChange(int32_t entityType, int32_t id, int32_t deleted) {
    char line[1024];
    snprintf(line, sizeof(line), "35 %" PRId32 " %" PRId32 " %" PRId32 "", entityType, id, deleted);
    Record(line);
}

static void ZORV_CDECL CbOnKeyBindDown(int32_t playerId, int32_t bindId) {
    char line[1024];
    snprintf(line, sizeof(line), "36 %" PRId32 " %" PRId32 "", playerId, bindId);
    Record(line);
}

static void ZORV_CDECL CbOnKeyBindUp(int32_t playerId, int32_t bindId) {
    char line[1024];
    snprintf(line, sizeof(line), "37 %" PRId32 " %" PRId32 "", playerId, bindId);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerAwayChange(int32_t playerId, int32_t away) {
    char line[1024];
    snprintf(line, sizeof(line), "38 %" PRId32 " %" PRId32 "", playerId, away);
    Record(line);
}

static void ZORV_CDECL CbOnPlayerSpectate(int32_t playerId, int32_t targetId) {
    char line[1024];
    snprintf(line, sizeof(line), "39 %" PRId32 " %" PRId32 "", playerId, targetId);
    Record(line);
}

static void ZORV_CDECL CbOnClientData(int32_t playerId, const char* data) {
    char line[1024];
    snprintf(line, sizeof(line), "40 %" PRId32 " %s", playerId, data);
    Record(line);
}

static void ZORV_CDECL CbOnServerPerformanceReport(int32_t count, const char* const* names,
                                                   const uint64_t* totals) {
    char line[1024];
    int at = snprintf(line, sizeof(line), "41 %" PRId32, count);
    for (int32_t i = 0; i < count && at < (int)sizeof(line); i++) {
        at += snprintf(line + at, sizeof(line) - (size_t)at, " %s=%" PRIu64, names[i], totals[i]);
    }
    Record(line);
}

static void ZORV_CDECL CbOnCheckpointEntered(int32_t checkpointId, int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "42 %" PRId32 " %" PRId32 "", checkpointId, playerId);
    Record(line);
}

static void ZORV_CDECL CbOnCheckpointExited(int32_t checkpointId, int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "43 %" PRId32 " %" PRId32 "", checkpointId, playerId);
    Record(line);
}

static void ZORV_CDECL CbOnSphereEntered(int32_t sphereId, int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "44 %" PRId32 " %" PRId32 "", sphereId, playerId);
    Record(line);
}

static void ZORV_CDECL CbOnSphereExited(int32_t sphereId, int32_t playerId) {
    char line[1024];
    snprintf(line, sizeof(line), "45 %" PRId32 " %" PRId32 "", sphereId, playerId);
    Record(line);
}

__attribute__((visibility("default"))) uint32_t ZORV_CDECL
ZorvPluginInit(PluginFunctionTable* functions, PluginCallbackTable* callbacks, PluginInfo* info) {
    (void)functions;
    memcpy(g_szName, info->name, sizeof(g_szName));
    char line[64];
    snprintf(line, sizeof(line), "entry %" PRId32, info->pluginId);
    Record(line);
    callbacks->OnServerInitialise = CbOnServerInitialise;
    callbacks->OnServerShutdown = CbOnServerShutdown;
    callbacks->OnServerFrame = CbOnServerFrame;
    callbacks->OnPlayerConnect = CbOnPlayerConnect;
    callbacks->OnPlayerDisconnect = CbOnPlayerDisconnect;
    callbacks->OnPlayerClientFlagSet = CbOnPlayerClientFlagSet;
    callbacks->OnPlayerClientFlagCleared = CbOnPlayerClientFlagCleared;
    callbacks->OnPlayerRequestClass = CbOnPlayerRequestClass;
    callbacks->OnPlayerRequestSpawn = CbOnPlayerRequestSpawn;
    callbacks->OnPlayerSpawn = CbOnPlayerSpawn;
    callbacks->OnPlayerDeath = CbOnPlayerDeath;
    callbacks->OnPlayerUpdate = CbOnPlayerUpdate;
    callbacks->OnPlayerRequestEnterVehicle = CbOnPlayerRequestEnterVehicle;
    callbacks->OnPlayerEnterVehicle = CbOnPlayerEnterVehicle;
    callbacks->OnPlayerExitVehicle = CbOnPlayerExitVehicle;
    callbacks->OnPlayerNameChange = CbOnPlayerNameChange;
    callbacks->OnPlayerStateChange = CbOnPlayerStateChange;
    callbacks->OnPlayerActionChange = CbOnPlayerActionChange;
    callbacks->OnPlayerStatusBit0Change = CbOnPlayerStatusBit0Change;
    callbacks->OnPlayerStatusBit1Change = CbOnPlayerStatusBit1Change;
    callbacks->OnPlayerKeysChange = CbOnPlayerKeysChange;
    callbacks->OnPickupPickAttempt = CbOnPickupPickAttempt;
    callbacks->OnPickupPicked = CbOnPickupPicked;
    callbacks->ReservedCallback24 = CbReservedCallback24; /* never called */
    callbacks->OnVehicleUpdate = CbOnVehicleUpdate;
    callbacks->OnVehicleExplode = CbOnVehicleExplode;
    callbacks->OnVehicleRespawn = CbOnVehicleRespawn;
    callbacks->OnObjectShot = CbOnObjectShot;
    callbacks->OnObjectTouched = CbOnObjectTouched;
    callbacks->OnPlayerChat = CbOnPlayerChat;
    callbacks->OnPlayerCommand = CbOnPlayerCommand;
    callbacks->OnPlayerPrivateMessage = CbOnPlayerPrivateMessage;
    callbacks->OnPluginCommand = CbOnPluginCommand;
    callbacks->OnIncomingConnection = CbOnIncomingConnection;
    callbacks->OnEntityPoolChange = CbOnEntityPoolChange;
    callbacks->OnKeyBindDown = CbOnKeyBindDown;
    callbacks->OnKeyBindUp = CbOnKeyBindUp;
    callbacks->OnPlayerAwayChange = CbOnPlayerAwayChange;
    callbacks->OnPlayerSpectate = CbOnPlayerSpectate;
    callbacks->OnClientData = CbOnClientData;
    callbacks->OnServerPerformanceReport = CbOnServerPerformanceReport;
    callbacks->OnCheckpointEntered = CbOnCheckpointEntered;
    callbacks->OnCheckpointExited = CbOnCheckpointExited;
    callbacks->OnSphereEntered = CbOnSphereEntered;
    callbacks->OnSphereExited = CbOnSphereExited;
    return 1;
}

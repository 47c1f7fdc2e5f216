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

#include "server/plugins/zorv_plugin_api.h"

#define EXPORT __attribute__((visibility("default")))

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

static int32_t ZORV_CDECL CbOnServerInitialise(void) {
    return Hook(1, 0, 0, 0, 0);
}
static void ZORV_CDECL CbOnServerShutdown(void) {
    Hook(2, 0, 0, 0, 0);
}
static void ZORV_CDECL CbOnServerFrame(float elapsedSeconds) {
    Hook(3, FloatBits(elapsedSeconds), 0, 0, 0);
}
static void ZORV_CDECL CbOnPlayerConnect(int32_t playerId) {
    Hook(4, (intptr_t)playerId, 0, 0, 0);
}
static void ZORV_CDECL CbOnPlayerDisconnect(int32_t playerId, int32_t reason) {
    Hook(5, (intptr_t)playerId, (intptr_t)reason, 0, 0);
}
static void ZORV_CDECL CbOnPlayerClientFlagSet(int32_t playerId) {
    Hook(6, (intptr_t)playerId, 0, 0, 0);
}
static void ZORV_CDECL CbOnPlayerClientFlagCleared(int32_t playerId) {
    Hook(7, (intptr_t)playerId, 0, 0, 0);
}
static int32_t ZORV_CDECL CbOnPlayerRequestClass(int32_t playerId, int32_t classIndex) {
    return Hook(8, (intptr_t)playerId, (intptr_t)classIndex, 0, 0);
}
static int32_t ZORV_CDECL CbOnPlayerRequestSpawn(int32_t playerId) {
    return Hook(9, (intptr_t)playerId, 0, 0, 0);
}
static void ZORV_CDECL CbOnPlayerSpawn(int32_t playerId) {
    Hook(10, (intptr_t)playerId, 0, 0, 0);
}
static void ZORV_CDECL CbOnPlayerDeath(int32_t playerId, int32_t killerId, int32_t reason,
                                       int32_t bodyPart) {
    Hook(11, (intptr_t)playerId, (intptr_t)killerId, (intptr_t)reason, (intptr_t)bodyPart);
}
static void ZORV_CDECL CbOnPlayerUpdate(int32_t playerId, int32_t updateType) {
    Hook(12, (intptr_t)playerId, (intptr_t)updateType, 0, 0);
}
static int32_t ZORV_CDECL CbOnPlayerRequestEnterVehicle(int32_t playerId, int32_t vehicleId,
                                                        int32_t seat) {
    return Hook(13, (intptr_t)playerId, (intptr_t)vehicleId, (intptr_t)seat, 0);
}
static void ZORV_CDECL CbOnPlayerEnterVehicle(int32_t playerId, int32_t vehicleId, int32_t seat) {
    Hook(14, (intptr_t)playerId, (intptr_t)vehicleId, (intptr_t)seat, 0);
}
static void ZORV_CDECL CbOnPlayerExitVehicle(int32_t playerId, int32_t vehicleId) {
    Hook(15, (intptr_t)playerId, (intptr_t)vehicleId, 0, 0);
}
static void ZORV_CDECL CbOnPlayerNameChange(int32_t playerId, const char* oldName,
                                            const char* newName) {
    Hook(16, (intptr_t)playerId, (intptr_t)oldName, (intptr_t)newName, 0);
}
static void ZORV_CDECL CbOnPlayerStateChange(int32_t playerId, int32_t oldState, int32_t newState) {
    Hook(17, (intptr_t)playerId, (intptr_t)oldState, (intptr_t)newState, 0);
}
static void ZORV_CDECL CbOnPlayerActionChange(int32_t playerId, int32_t oldAction,
                                              int32_t newAction) {
    Hook(18, (intptr_t)playerId, (intptr_t)oldAction, (intptr_t)newAction, 0);
}
static void ZORV_CDECL CbOnPlayerStatusBit0Change(int32_t playerId, int32_t value) {
    Hook(19, (intptr_t)playerId, (intptr_t)value, 0, 0);
}
static void ZORV_CDECL CbOnPlayerStatusBit1Change(int32_t playerId, int32_t value) {
    Hook(20, (intptr_t)playerId, (intptr_t)value, 0, 0);
}
static void ZORV_CDECL CbOnPlayerKeysChange(int32_t playerId, int32_t oldKeys, int32_t newKeys) {
    Hook(21, (intptr_t)playerId, (intptr_t)oldKeys, (intptr_t)newKeys, 0);
}
static int32_t ZORV_CDECL CbOnPickupPickAttempt(int32_t pickupId, int32_t playerId) {
    return Hook(22, (intptr_t)pickupId, (intptr_t)playerId, 0, 0);
}
static void ZORV_CDECL CbOnPickupPicked(int32_t pickupId, int32_t playerId) {
    Hook(23, (intptr_t)pickupId, (intptr_t)playerId, 0, 0);
}
static void ZORV_CDECL CbReservedCallback24(void) {
    Hook(24, 0, 0, 0, 0);
}
static void ZORV_CDECL CbOnVehicleUpdate(int32_t vehicleId, int32_t updateType) {
    Hook(25, (intptr_t)vehicleId, (intptr_t)updateType, 0, 0);
}
static void ZORV_CDECL CbOnVehicleExplode(int32_t vehicleId) {
    Hook(26, (intptr_t)vehicleId, 0, 0, 0);
}
static void ZORV_CDECL CbOnVehicleRespawn(int32_t vehicleId) {
    Hook(27, (intptr_t)vehicleId, 0, 0, 0);
}
static void ZORV_CDECL CbOnObjectShot(int32_t objectId, int32_t playerId, int32_t weapon) {
    Hook(28, (intptr_t)objectId, (intptr_t)playerId, (intptr_t)weapon, 0);
}
static void ZORV_CDECL CbOnObjectTouched(int32_t objectId, int32_t playerId) {
    Hook(29, (intptr_t)objectId, (intptr_t)playerId, 0, 0);
}
static int32_t ZORV_CDECL CbOnPlayerChat(int32_t playerId, const char* text) {
    return Hook(30, (intptr_t)playerId, (intptr_t)text, 0, 0);
}
static int32_t ZORV_CDECL CbOnPlayerCommand(int32_t playerId, const char* text) {
    return Hook(31, (intptr_t)playerId, (intptr_t)text, 0, 0);
}
static int32_t ZORV_CDECL CbOnPlayerPrivateMessage(int32_t playerId, int32_t targetId,
                                                   const char* text) {
    return Hook(32, (intptr_t)playerId, (intptr_t)targetId, (intptr_t)text, 0);
}
static void ZORV_CDECL CbOnPluginCommand(uint32_t commandId, const char* text) {
    Hook(33, (intptr_t)commandId, (intptr_t)text, 0, 0);
}
static int32_t ZORV_CDECL CbOnIncomingConnection(const char* name, const char* password,
                                                 const char* address) {
    return Hook(34, (intptr_t)name, (intptr_t)password, (intptr_t)address, 0);
}
static void ZORV_CDECL CbOnEntityPoolChange(int32_t entityType, int32_t id, int32_t deleted) {
    Hook(35, (intptr_t)entityType, (intptr_t)id, (intptr_t)deleted, 0);
}
static void ZORV_CDECL CbOnKeyBindDown(int32_t playerId, int32_t bindId) {
    Hook(36, (intptr_t)playerId, (intptr_t)bindId, 0, 0);
}
static void ZORV_CDECL CbOnKeyBindUp(int32_t playerId, int32_t bindId) {
    Hook(37, (intptr_t)playerId, (intptr_t)bindId, 0, 0);
}
static void ZORV_CDECL CbOnPlayerAwayChange(int32_t playerId, int32_t away) {
    Hook(38, (intptr_t)playerId, (intptr_t)away, 0, 0);
}
static void ZORV_CDECL CbOnPlayerSpectate(int32_t playerId, int32_t targetId) {
    Hook(39, (intptr_t)playerId, (intptr_t)targetId, 0, 0);
}
static void ZORV_CDECL CbOnClientData(int32_t playerId, const char* data) {
    Hook(40, (intptr_t)playerId, (intptr_t)data, 0, 0);
}
static void ZORV_CDECL CbOnServerPerformanceReport(int32_t count, const char* const* names,
                                                   const uint64_t* totals) {
    Hook(41, (intptr_t)count, (intptr_t)names, (intptr_t)totals, 0);
}
static void ZORV_CDECL CbOnCheckpointEntered(int32_t checkpointId, int32_t playerId) {
    Hook(42, (intptr_t)checkpointId, (intptr_t)playerId, 0, 0);
}
static void ZORV_CDECL CbOnCheckpointExited(int32_t checkpointId, int32_t playerId) {
    Hook(43, (intptr_t)checkpointId, (intptr_t)playerId, 0, 0);
}
static void ZORV_CDECL CbOnSphereEntered(int32_t sphereId, int32_t playerId) {
    Hook(44, (intptr_t)sphereId, (intptr_t)playerId, 0, 0);
}
static void ZORV_CDECL CbOnSphereExited(int32_t sphereId, int32_t playerId) {
    Hook(45, (intptr_t)sphereId, (intptr_t)playerId, 0, 0);
}

EXPORT uint32_t ZORV_CDECL ZorvPluginInit(PluginFunctionTable* functions,
                                          PluginCallbackTable* callbacks, PluginInfo* info) {
    (void)functions;
    memcpy(g_szName, info->name, sizeof(g_szName));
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
    callbacks->ReservedCallback24 = CbReservedCallback24;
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
    return (uint32_t)Hook(0, (intptr_t)callbacks, (intptr_t)info, 0, 0);
}

// The plugin host: loads the plugins listed in the settings, keeps one record,
// callback table and export table per plugin, and raises every event in every
// plugin in load order, keeping the entities an event is about alive across
// each call (the lock rule of IRefCounter).
#pragma once

#include <cstdint>

#include "platform/dynamic_library.h"
#include "server/plugins/event_entity.h"
#include "server/plugins/zorv_plugin_api.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"

constexpr int32_t kMaxPlugins = ZORV_MAX_PLUGINS;

// A listed name keeps at most this many characters; the plugin's record keeps
// one fewer.
constexpr int32_t kMaxPluginNameLength = 31;
constexpr int32_t kMaxPluginInfoNameLength = 30;

// Fills the function table's built slots over the missing-value ones.
using PluginTableFiller = void (*)(PluginFunctionTable* pTable);

class CPluginManager {
public:
    // The host sits below the subsystems that the table's operations reach,
    // so whoever creates it hands it the filler of those operations (main
    // and the tests hand FillPluginFunctionTable); null leaves every slot at
    // its missing value.
    explicit CPluginManager(PluginTableFiller pfnFill);
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    PluginFunctionTable* GetFunctionTable() { return &m_FunctionTable; }
    // The sink through which the pools raise the pool-change event here.
    EntityPoolChangeSink GetPoolChangeSink();

    // Loads every plugin named in the blank- or tab-separated list, left to
    // right, printing "Loaded plugin: %s" or "Failed to load plugin: %s".
    void LoadPlugins(const char* list);
    // The non-zero answer of the plugin's entry point, or 0 when the plugin
    // was not loaded.
    uint32_t LoadPlugin(const char* name);

    int32_t GetPluginCount() const { return m_nPluginCount; }
    PluginInfo* GetPluginInfo(int32_t pluginId);
    bool SetPluginExports(int32_t pluginId, const void* table, uint32_t size);
    const void* GetPluginExports(int32_t pluginId, uint32_t* sizeOut) const;
    // The first plugin whose name equals name, letter case aside, or -1.
    int32_t FindPlugin(const char* name) const;

    // Events without an entity.
    int32_t OnServerInitialise();
    void OnServerShutdown();
    void OnServerFrame(float elapsedSeconds);
    int32_t OnPluginCommand(uint32_t commandId, const char* text);
    int32_t OnIncomingConnection(const char* name, const char* password, const char* address);
    void OnEntityPoolChange(int32_t entityType, int32_t id, int32_t deleted);
    void OnServerPerformanceReport(int32_t count, const char* const* names, const uint64_t* totals);

    // Events about entities. Each takes the entities it is about as the
    // callers name them (the lock and the id), and locks them as the event's
    // rule says: per call (the loop stops once a plugin deleted the entity),
    // per call stopping only when destroyed (the player of #5 and #15), or
    // around the loop (a second entity the event is not about).
    void OnPlayerConnect(EventEntity player);
    void OnPlayerDisconnect(EventEntity player, int32_t reason);
    void OnPlayerClientFlagSet(EventEntity player);
    void OnPlayerClientFlagCleared(EventEntity player);
    int32_t OnPlayerRequestClass(EventEntity player, int32_t classIndex);
    int32_t OnPlayerRequestSpawn(EventEntity player);
    void OnPlayerSpawn(EventEntity player);
    // A death without a killer (a killer without a lock) passes 255 as
    // killerId.
    void OnPlayerDeath(EventEntity player, EventEntity killer, int32_t reason, int32_t bodyPart);
    void OnPlayerUpdate(EventEntity player, int32_t updateType);
    int32_t OnPlayerRequestEnterVehicle(EventEntity player, EventEntity vehicle, int32_t seat);
    void OnPlayerEnterVehicle(EventEntity player, EventEntity vehicle, int32_t seat);
    void OnPlayerExitVehicle(EventEntity player, EventEntity vehicle);
    void OnPlayerNameChange(EventEntity player, const char* oldName, const char* newName);
    void OnPlayerStateChange(EventEntity player, int32_t oldState, int32_t newState);
    void OnPlayerActionChange(EventEntity player, int32_t oldAction, int32_t newAction);
    void OnPlayerStatusBit0Change(EventEntity player, int32_t value);
    void OnPlayerStatusBit1Change(EventEntity player, int32_t value);
    void OnPlayerKeysChange(EventEntity player, int32_t oldKeys, int32_t newKeys);
    int32_t OnPickupPickAttempt(EventEntity pickup, EventEntity player);
    void OnPickupPicked(EventEntity pickup, EventEntity player);
    void OnVehicleUpdate(EventEntity vehicle, int32_t updateType);
    void OnVehicleExplode(EventEntity vehicle);
    void OnVehicleRespawn(EventEntity vehicle);
    void OnObjectShot(EventEntity object, EventEntity player, int32_t weapon);
    void OnObjectTouched(EventEntity object, EventEntity player);
    int32_t OnPlayerChat(EventEntity player, const char* text);
    int32_t OnPlayerCommand(EventEntity player, const char* text);
    int32_t OnPlayerPrivateMessage(EventEntity player, int32_t targetId, const char* text);
    void OnKeyBindDown(EventEntity player, int32_t bindId);
    void OnKeyBindUp(EventEntity player, int32_t bindId);
    void OnPlayerAwayChange(EventEntity player, int32_t away);
    // A player that stops spectating (a target without a lock) passes -1 as
    // targetId.
    void OnPlayerSpectate(EventEntity player, EventEntity target);
    void OnClientData(EventEntity player, const char* data);
    void OnCheckpointEntered(EventEntity checkpoint, EventEntity player);
    void OnCheckpointExited(EventEntity checkpoint, EventEntity player);
    void OnSphereEntered(EventEntity sphere, EventEntity player);
    void OnSphereExited(EventEntity sphere, EventEntity player);

private:
    // Which entities an event locks, and how.
    struct DispatchLocks {
        IRefCounter* pEntity = nullptr;  // per call, released first
        bool bEntityStopsOnlyWhenDestroyed = false;
        IRefCounter* pOther = nullptr;  // per call, released after pEntity
        bool bOtherLockedFirst = false;
        IRefCounter* pAround = nullptr;  // around the loop
    };

    // Calls entry `entry` of every plugin that set it, in load order, under
    // the given locks. Answers the combined result of an allow/deny event: 1
    // unless some plugin answered 0 (events without an answer answer 1).
    template <class Fn, class... A>
    int32_t Dispatch(Fn PluginCallbackTable::*entry, const DispatchLocks& locks, A... args);

    static void LockForCall(const DispatchLocks& locks);
    // Releases the per-call locks; answers true when the loop must stop.
    static bool ReleaseAfterCall(const DispatchLocks& locks);

    template <class Fn, class... A>
    int32_t PerCall(IRefCounter* pEntity, Fn PluginCallbackTable::*entry, A... args);
    template <class Fn, class... A>
    int32_t AroundLoop(IRefCounter* pEntity, Fn PluginCallbackTable::*entry, A... args);
    template <class Fn, class... A>
    int32_t PlayerAndOther(IRefCounter* pPlayer, IRefCounter* pOther, bool bOtherLockedFirst,
                           bool bPlayerStopsOnlyWhenDestroyed, Fn PluginCallbackTable::*entry,
                           A... args);
    template <class Fn, class... A>
    int32_t EntityAndAroundPlayer(IRefCounter* pEntity, IRefCounter* pPlayer,
                                  Fn PluginCallbackTable::*entry, A... args);

    void ResetRecords(int32_t index, const char* name, LibraryHandle hModule);

    int32_t m_nPluginCount = 0;
    PluginFunctionTable m_FunctionTable;
    PluginInfo m_PluginInfo[kMaxPlugins];
    PluginCallbackTable m_Callbacks[kMaxPlugins];
    const void* m_pExports[kMaxPlugins];
    uint32_t m_uExportSizes[kMaxPlugins];
    LibraryHandle m_hModules[kMaxPlugins];
};

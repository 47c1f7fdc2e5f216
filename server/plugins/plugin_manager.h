// The plugin host: loads the plugins listed in the settings, keeps one record,
// callback table and export table per plugin, and raises every event in every
// plugin in load order, keeping the entities an event is about alive across
// each call (the lock rule of IRefCounter).
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/dynamic_library.h"
#include "server/plugins/zorv_plugin_api.h"
#include "server/refcounter/ref_counter.h"

constexpr int32_t kMaxPlugins = ZORV_MAX_PLUGINS;

// Keeps a parameter out of template deduction, so that a plain nullptr can
// stand for "no killer" or "no target".
template <class T>
struct SamePointer {
    using type = T*;
};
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

    // Events about entities. They take the entities (each an IRefCounter with
    // GetId()), read the ids once, and lock the entities as the event's rule
    // says: per call (the loop stops once a plugin deleted the entity), per
    // call stopping only when destroyed (the player of #5 and #15), or around
    // the loop (a second entity the event is not about).
    template <class TPlayer>
    void OnPlayerConnect(TPlayer* pPlayer) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerConnect, Id(pPlayer));
    }
    template <class TPlayer>
    void OnPlayerDisconnect(TPlayer* pPlayer, int32_t reason) {
        DispatchLocks locks;
        locks.pEntity = pPlayer;
        locks.bEntityStopsOnlyWhenDestroyed = true;
        Dispatch(&PluginCallbackTable::OnPlayerDisconnect, locks, Id(pPlayer), reason);
    }
    template <class TPlayer>
    void OnPlayerClientFlagSet(TPlayer* pPlayer) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerClientFlagSet, Id(pPlayer));
    }
    template <class TPlayer>
    void OnPlayerClientFlagCleared(TPlayer* pPlayer) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerClientFlagCleared, Id(pPlayer));
    }
    template <class TPlayer>
    int32_t OnPlayerRequestClass(TPlayer* pPlayer, int32_t classIndex) {
        return PerCall(pPlayer, &PluginCallbackTable::OnPlayerRequestClass, Id(pPlayer),
                       classIndex);
    }
    template <class TPlayer>
    int32_t OnPlayerRequestSpawn(TPlayer* pPlayer) {
        return PerCall(pPlayer, &PluginCallbackTable::OnPlayerRequestSpawn, Id(pPlayer));
    }
    template <class TPlayer>
    void OnPlayerSpawn(TPlayer* pPlayer) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerSpawn, Id(pPlayer));
    }
    // A death without a killer passes 255 as killerId.
    template <class TPlayer>
    void OnPlayerDeath(TPlayer* pPlayer, typename SamePointer<TPlayer>::type pKiller,
                       int32_t reason, int32_t bodyPart) {
        DispatchLocks locks;
        locks.pEntity = pPlayer;
        locks.pAround = pKiller;
        Dispatch(&PluginCallbackTable::OnPlayerDeath, locks, Id(pPlayer),
                 pKiller != nullptr ? Id(pKiller) : 255, reason, bodyPart);
    }
    template <class TPlayer>
    void OnPlayerUpdate(TPlayer* pPlayer, int32_t updateType) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerUpdate, Id(pPlayer), updateType);
    }
    template <class TPlayer, class TVehicle>
    int32_t OnPlayerRequestEnterVehicle(TPlayer* pPlayer, TVehicle* pVehicle, int32_t seat) {
        return PlayerAndOther(pPlayer, pVehicle, false, false,
                              &PluginCallbackTable::OnPlayerRequestEnterVehicle, Id(pPlayer),
                              Id(pVehicle), seat);
    }
    template <class TPlayer, class TVehicle>
    void OnPlayerEnterVehicle(TPlayer* pPlayer, TVehicle* pVehicle, int32_t seat) {
        PlayerAndOther(pPlayer, pVehicle, false, false, &PluginCallbackTable::OnPlayerEnterVehicle,
                       Id(pPlayer), Id(pVehicle), seat);
    }
    template <class TPlayer, class TVehicle>
    void OnPlayerExitVehicle(TPlayer* pPlayer, TVehicle* pVehicle) {
        PlayerAndOther(pPlayer, pVehicle, false, true, &PluginCallbackTable::OnPlayerExitVehicle,
                       Id(pPlayer), Id(pVehicle));
    }
    template <class TPlayer>
    void OnPlayerNameChange(TPlayer* pPlayer, const char* oldName, const char* newName) {
        AroundLoop(pPlayer, &PluginCallbackTable::OnPlayerNameChange, Id(pPlayer), oldName,
                   newName);
    }
    template <class TPlayer>
    void OnPlayerStateChange(TPlayer* pPlayer, int32_t oldState, int32_t newState) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerStateChange, Id(pPlayer), oldState,
                newState);
    }
    template <class TPlayer>
    void OnPlayerActionChange(TPlayer* pPlayer, int32_t oldAction, int32_t newAction) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerActionChange, Id(pPlayer), oldAction,
                newAction);
    }
    template <class TPlayer>
    void OnPlayerStatusBit0Change(TPlayer* pPlayer, int32_t value) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerStatusBit0Change, Id(pPlayer), value);
    }
    template <class TPlayer>
    void OnPlayerStatusBit1Change(TPlayer* pPlayer, int32_t value) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerStatusBit1Change, Id(pPlayer), value);
    }
    template <class TPlayer>
    void OnPlayerKeysChange(TPlayer* pPlayer, int32_t oldKeys, int32_t newKeys) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerKeysChange, Id(pPlayer), oldKeys, newKeys);
    }
    template <class TPickup, class TPlayer>
    int32_t OnPickupPickAttempt(TPickup* pPickup, TPlayer* pPlayer) {
        return PlayerAndOther(pPlayer, pPickup, true, false,
                              &PluginCallbackTable::OnPickupPickAttempt, Id(pPickup), Id(pPlayer));
    }
    template <class TPickup, class TPlayer>
    void OnPickupPicked(TPickup* pPickup, TPlayer* pPlayer) {
        PlayerAndOther(pPlayer, pPickup, true, false, &PluginCallbackTable::OnPickupPicked,
                       Id(pPickup), Id(pPlayer));
    }
    template <class TVehicle>
    void OnVehicleUpdate(TVehicle* pVehicle, int32_t updateType) {
        PerCall(pVehicle, &PluginCallbackTable::OnVehicleUpdate, Id(pVehicle), updateType);
    }
    template <class TVehicle>
    void OnVehicleExplode(TVehicle* pVehicle) {
        PerCall(pVehicle, &PluginCallbackTable::OnVehicleExplode, Id(pVehicle));
    }
    template <class TVehicle>
    void OnVehicleRespawn(TVehicle* pVehicle) {
        PerCall(pVehicle, &PluginCallbackTable::OnVehicleRespawn, Id(pVehicle));
    }
    template <class TObject, class TPlayer>
    void OnObjectShot(TObject* pObject, TPlayer* pPlayer, int32_t weapon) {
        EntityAndAroundPlayer(pObject, pPlayer, &PluginCallbackTable::OnObjectShot, Id(pObject),
                              Id(pPlayer), weapon);
    }
    template <class TObject, class TPlayer>
    void OnObjectTouched(TObject* pObject, TPlayer* pPlayer) {
        EntityAndAroundPlayer(pObject, pPlayer, &PluginCallbackTable::OnObjectTouched, Id(pObject),
                              Id(pPlayer));
    }
    template <class TPlayer>
    int32_t OnPlayerChat(TPlayer* pPlayer, const char* text) {
        return PerCall(pPlayer, &PluginCallbackTable::OnPlayerChat, Id(pPlayer), text);
    }
    template <class TPlayer>
    int32_t OnPlayerCommand(TPlayer* pPlayer, const char* text) {
        return PerCall(pPlayer, &PluginCallbackTable::OnPlayerCommand, Id(pPlayer), text);
    }
    template <class TPlayer>
    int32_t OnPlayerPrivateMessage(TPlayer* pPlayer, int32_t targetId, const char* text) {
        return PerCall(pPlayer, &PluginCallbackTable::OnPlayerPrivateMessage, Id(pPlayer), targetId,
                       text);
    }
    template <class TPlayer>
    void OnKeyBindDown(TPlayer* pPlayer, int32_t bindId) {
        PerCall(pPlayer, &PluginCallbackTable::OnKeyBindDown, Id(pPlayer), bindId);
    }
    template <class TPlayer>
    void OnKeyBindUp(TPlayer* pPlayer, int32_t bindId) {
        PerCall(pPlayer, &PluginCallbackTable::OnKeyBindUp, Id(pPlayer), bindId);
    }
    template <class TPlayer>
    void OnPlayerAwayChange(TPlayer* pPlayer, int32_t away) {
        PerCall(pPlayer, &PluginCallbackTable::OnPlayerAwayChange, Id(pPlayer), away);
    }
    // A player that stops spectating passes -1 as targetId.
    template <class TPlayer>
    void OnPlayerSpectate(TPlayer* pPlayer, typename SamePointer<TPlayer>::type pTarget) {
        DispatchLocks locks;
        locks.pEntity = pPlayer;
        locks.pAround = pTarget;
        Dispatch(&PluginCallbackTable::OnPlayerSpectate, locks, Id(pPlayer),
                 pTarget != nullptr ? Id(pTarget) : -1);
    }
    template <class TPlayer>
    void OnClientData(TPlayer* pPlayer, const char* data) {
        AroundLoop(pPlayer, &PluginCallbackTable::OnClientData, Id(pPlayer), data);
    }
    template <class TCheckpoint, class TPlayer>
    void OnCheckpointEntered(TCheckpoint* pCheckpoint, TPlayer* pPlayer) {
        EntityAndAroundPlayer(pCheckpoint, pPlayer, &PluginCallbackTable::OnCheckpointEntered,
                              Id(pCheckpoint), Id(pPlayer));
    }
    template <class TCheckpoint, class TPlayer>
    void OnCheckpointExited(TCheckpoint* pCheckpoint, TPlayer* pPlayer) {
        EntityAndAroundPlayer(pCheckpoint, pPlayer, &PluginCallbackTable::OnCheckpointExited,
                              Id(pCheckpoint), Id(pPlayer));
    }
    template <class TSphere, class TPlayer>
    void OnSphereEntered(TSphere* pSphere, TPlayer* pPlayer) {
        EntityAndAroundPlayer(pSphere, pPlayer, &PluginCallbackTable::OnSphereEntered, Id(pSphere),
                              Id(pPlayer));
    }
    template <class TSphere, class TPlayer>
    void OnSphereExited(TSphere* pSphere, TPlayer* pPlayer) {
        EntityAndAroundPlayer(pSphere, pPlayer, &PluginCallbackTable::OnSphereExited, Id(pSphere),
                              Id(pPlayer));
    }

private:
    // Which entities an event locks, and how.
    struct DispatchLocks {
        IRefCounter* pEntity = nullptr;  // per call, released first
        bool bEntityStopsOnlyWhenDestroyed = false;
        IRefCounter* pOther = nullptr;  // per call, released after pEntity
        bool bOtherLockedFirst = false;
        IRefCounter* pAround = nullptr;  // around the loop
    };

    template <class TEntity>
    static int32_t Id(TEntity* pEntity) {
        return static_cast<int32_t>(pEntity->GetId());
    }

    // Calls entry `entry` of every plugin that set it, in load order, under
    // the given locks. Answers the combined result of an allow/deny event: 1
    // unless some plugin answered 0 (events without an answer answer 1).
    template <class Fn, class... A>
    int32_t Dispatch(Fn PluginCallbackTable::*entry, const DispatchLocks& locks, A... args) {
        if (locks.pAround != nullptr) {
            locks.pAround->Lock();
        }
        int32_t nResult = 1;
        for (int32_t i = 0; i < m_nPluginCount; i++) {
            Fn pCallback = m_Callbacks[i].*entry;
            if (pCallback == nullptr) {
                continue;
            }
            LockForCall(locks);
            if constexpr (std::is_void_v<decltype(pCallback(args...))>) {
                pCallback(args...);
            } else if (pCallback(args...) == 0) {
                nResult = 0;
            }
            if (ReleaseAfterCall(locks)) {
                break;
            }
        }
        if (locks.pAround != nullptr) {
            locks.pAround->Release();
        }
        return nResult;
    }

    static void LockForCall(const DispatchLocks& locks);
    // Releases the per-call locks; answers true when the loop must stop.
    static bool ReleaseAfterCall(const DispatchLocks& locks);

    template <class Fn, class... A>
    int32_t PerCall(IRefCounter* pEntity, Fn PluginCallbackTable::*entry, A... args) {
        DispatchLocks locks;
        locks.pEntity = pEntity;
        return Dispatch(entry, locks, args...);
    }
    template <class Fn, class... A>
    int32_t AroundLoop(IRefCounter* pEntity, Fn PluginCallbackTable::*entry, A... args) {
        DispatchLocks locks;
        locks.pAround = pEntity;
        return Dispatch(entry, locks, args...);
    }
    template <class Fn, class... A>
    int32_t PlayerAndOther(IRefCounter* pPlayer, IRefCounter* pOther, bool bOtherLockedFirst,
                           bool bPlayerStopsOnlyWhenDestroyed, Fn PluginCallbackTable::*entry,
                           A... args) {
        DispatchLocks locks;
        locks.pEntity = pPlayer;
        locks.pOther = pOther;
        locks.bOtherLockedFirst = bOtherLockedFirst;
        locks.bEntityStopsOnlyWhenDestroyed = bPlayerStopsOnlyWhenDestroyed;
        return Dispatch(entry, locks, args...);
    }
    template <class Fn, class... A>
    int32_t EntityAndAroundPlayer(IRefCounter* pEntity, IRefCounter* pPlayer,
                                  Fn PluginCallbackTable::*entry, A... args) {
        DispatchLocks locks;
        locks.pEntity = pEntity;
        locks.pAround = pPlayer;
        return Dispatch(entry, locks, args...);
    }

    void ResetRecords(int32_t index, const char* name, LibraryHandle hModule);

    int32_t m_nPluginCount = 0;
    PluginFunctionTable m_FunctionTable;
    PluginInfo m_PluginInfo[kMaxPlugins];
    PluginCallbackTable m_Callbacks[kMaxPlugins];
    const void* m_pExports[kMaxPlugins];
    uint32_t m_uExportSizes[kMaxPlugins];
    LibraryHandle m_hModules[kMaxPlugins];
};

// Created by main as its very first act; never deleted.
extern CPluginManager* g_pPluginManager;
// The function table inside the plugin manager.
extern PluginFunctionTable* g_pPluginFuncs;

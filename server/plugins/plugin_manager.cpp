/*
 * Turns a settings list into loaded plugin libraries and carries server events into them.
 * LoadPlugins cuts the list into names; LoadPlugin loads one library, prepares the records of the
 * next free index and runs the plugin's entry point. The event methods pick a locking pattern,
 * directly or through PerCall, AroundLoop, PlayerAndOther and EntityAndAroundPlayer, and end in
 * Dispatch, which walks the callback tables; OnServerInitialise alone has its own loop. All of
 * this shares m_nPluginCount: an index below it has prepared records, so records are reset before
 * the count grows.
 */
#include "server/plugins/plugin_manager.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "base/print.h"
#include "base/str_copy_n.h"
#include "server/plugins/plugin_slots.h"
#include "server/refcounter/entity_pool.h"

namespace {

// Only blanks and tabs part names; a line break would become part of a name.
bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}

// A listed name is a file name inside "plugins": one that could reach another
// folder is refused before the loader sees it.
bool IsSafePluginName(const char* name) {
    // The test for ".." looks at the whole name, so "my..plugin" is refused too. name must not be
    // null here; LoadPlugin tests that first in the same condition.
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strstr(name, "..") == nullptr;
}

// Changes A to Z only, whatever the locale; bytes outside that range compare exactly.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares at most limit bytes. Texts of different length part at the shorter one's terminator, so
// neither is read past its end: "Admin" and "admin2" differ at index 5, '\0' against '2'.
bool NamesEqualIgnoringCase(const char* a, const char* b, int limit) {
    for (int i = 0; i < limit; i++) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
        // The bytes matched just above, so a terminator in a means that b ends here as well.
        if (a[i] == '\0') {
            return true;
        }
    }
    // All limit bytes matched without a terminator, which counts as equal.
    return true;
}

}  // namespace

namespace {

// The pool sink holds a plain function pointer and a context, so this turns the context back into
// the manager that GetPoolChangeSink stored there.
void RaiseInPlugins(void* pContext, int32_t nKind, int32_t nId, int32_t bDeleted) {
    static_cast<CPluginManager*>(pContext)->OnEntityPoolChange(nKind, nId, bDeleted);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch

template <class Fn, class... A>
int32_t CPluginManager::Dispatch(Fn PluginCallbackTable::*entry, const DispatchLocks& locks,
                                 A... args) {
    // Taken once, before the first callback, and held past the last one, even if no plugin has set
    // this entry.
    if (locks.pAround != nullptr) {
        locks.pAround->Lock();
    }
    // Stays 1 when no plugin is loaded or none set the entry, so an allow/deny event is allowed by
    // default.
    int32_t nResult = 1;
    for (int32_t i = 0; i < m_nPluginCount; i++) {
        // The entry is read afresh for each event, so a callback that a plugin sets or clears
        // later takes effect at the next event.
        Fn pCallback = m_Callbacks[i].*entry;
        // Skipped before LockForCall, so the per-call locks are taken only around real calls and
        // each one has its matching release.
        if (pCallback == nullptr) {
            continue;
        }
        LockForCall(locks);
        // A void callback has no answer to compare; the constexpr test keeps the comparison from
        // being compiled for it. The arguments are passed on as they are, not moved, because the
        // next plugin needs them again.
        if constexpr (std::is_void_v<decltype(pCallback(args...))>) {
            pCallback(args...);
        } else if (pCallback(args...) == 0) {
            // A denial sticks but does not end the loop: answers 1, 0, 1 from three plugins give
            // 0, and all three were called.
            nResult = 0;
        }
        // Later plugins must not hear of an entity that this callback deleted; the answer gathered
        // so far still counts.
        if (ReleaseAfterCall(locks)) {
            break;
        }
    }
    // Reached after a break as well, so the lock around the loop is released on each path.
    if (locks.pAround != nullptr) {
        locks.pAround->Release();
    }
    return nResult;
}

// Locks the entity anew for each callback and ends the loop once it is destroyed or marked for
// deletion.
template <class Fn, class... A>
int32_t CPluginManager::PerCall(IRefCounter* pEntity, Fn PluginCallbackTable::*entry, A... args) {
    DispatchLocks locks;
    locks.pEntity = pEntity;
    return Dispatch(entry, locks, args...);
}

// Keeps the entity locked from the first callback to the last. ReleaseAfterCall does not look at
// pAround, so a plugin that deletes the entity does not keep the event from the plugins after it.
template <class Fn, class... A>
int32_t CPluginManager::AroundLoop(IRefCounter* pEntity, Fn PluginCallbackTable::*entry,
                                   A... args) {
    DispatchLocks locks;
    locks.pAround = pEntity;
    return Dispatch(entry, locks, args...);
}

// Locks two entities for each callback, and the deletion of either can end the loop. The player is
// released first whatever bOtherLockedFirst says; that flag changes only the locking order.
template <class Fn, class... A>
int32_t CPluginManager::PlayerAndOther(IRefCounter* pPlayer, IRefCounter* pOther,
                                       bool bOtherLockedFirst, bool bPlayerStopsOnlyWhenDestroyed,
                                       Fn PluginCallbackTable::*entry, A... args) {
    DispatchLocks locks;
    locks.pEntity = pPlayer;
    locks.pOther = pOther;
    locks.bOtherLockedFirst = bOtherLockedFirst;
    locks.bEntityStopsOnlyWhenDestroyed = bPlayerStopsOnlyWhenDestroyed;
    return Dispatch(entry, locks, args...);
}

// The first entity is the one whose deletion ends the loop; the second is only kept alive until
// the loop is over.
template <class Fn, class... A>
int32_t CPluginManager::EntityAndAroundPlayer(IRefCounter* pEntity, IRefCounter* pPlayer,
                                              Fn PluginCallbackTable::*entry, A... args) {
    DispatchLocks locks;
    locks.pEntity = pEntity;
    locks.pAround = pPlayer;
    return Dispatch(entry, locks, args...);
}

// The reset comes first because it points all slots at their missing values; the filler then
// replaces those it has, and a reset after it would undo them. The per-plugin arrays stay unset
// until ResetRecords prepares an index.
CPluginManager::CPluginManager(PluginTableFiller pfnFill) {
    ResetPluginFunctionTable(&m_FunctionTable);
    if (pfnFill != nullptr) {
        pfnFill(&m_FunctionTable);
    }
}

EntityPoolChangeSink CPluginManager::GetPoolChangeSink() {
    EntityPoolChangeSink sink;
    sink.pfnRaise = &RaiseInPlugins;
    // The sink keeps a bare pointer to this manager, so it must not be used after the manager is
    // gone.
    sink.pContext = this;
    return sink;
}

void CPluginManager::LoadPlugins(const char* list) {
    if (list == nullptr) {
        return;
    }
    char szName[kMaxPluginNameLength + 1];
    int nLength = 0;
    // The loop has no end condition because the terminator must pass through the body too: it
    // closes the last name. With "a b", the blank loads "a" and the terminator loads "b".
    for (const char* p = list;; p++) {
        if (*p != '\0' && !IsSeparator(*p)) {
            // Characters past the limit are dropped; they start no new name.
            if (nLength < kMaxPluginNameLength) {
                szName[nLength++] = *p;
            }
            continue;
        }
        // Zero length means a leading, trailing or repeated separator, which names no plugin.
        if (nLength > 0) {
            szName[nLength] = '\0';
            // A plugin that fails does not end the list; the names after it are still tried.
            if (LoadPlugin(szName) != 0) {
                Print("Loaded plugin: %s\n", szName);
            } else {
                Print("Failed to load plugin: %s\n", szName);
            }
            nLength = 0;
        }
        if (*p == '\0') {
            break;
        }
    }
}

uint32_t CPluginManager::LoadPlugin(const char* name) {
    // The count doubles as the next free index. It stays unchanged on failure, so the next plugin
    // takes the same index.
    int32_t n = m_nPluginCount;
    if (n >= kMaxPlugins || name == nullptr || !IsSafePluginName(name)) {
        return 0;
    }
    char szPath[64];
    int nPathLength = std::snprintf(szPath, sizeof(szPath), "plugins/%s.dll", name);
    // snprintf answers the length it needed, without the terminator. "plugins/" and ".dll" take 12
    // characters, so a name of 51 just fits (63) and one of 52 is refused; names from LoadPlugins
    // have at most 31.
    if (nPathLength < 0 || nPathLength >= static_cast<int>(sizeof(szPath))) {
        return 0;  // a cut path would name another library
    }

    LibraryHandle hModule = PlatformLoadLibrary(szPath);
    if (hModule == nullptr) {
        ConsolePrint("Plugin error >> LoadLibrary() '%s' failed: Code %u %s\n", szPath,
                     PlatformGetLastError(), PlatformGetLastErrorText());
        return 0;
    }
    auto pInit =
        reinterpret_cast<ZorvPluginInitFunc>(PlatformGetProcAddress(hModule, "ZorvPluginInit"));
    if (pInit == nullptr) {
        // The error is read before the library is freed, since freeing could replace it.
        ConsolePrint("Plugin error >> GetProcAddress() '%s' failed: Code %u %s\n", szPath,
                     PlatformGetLastError(), PlatformGetLastErrorText());
        // The entry point never ran, so unlike a plugin that refuses below, this one got no table
        // through which to hand out pointers.
        PlatformFreeLibrary(hModule);
        return 0;
    }

    // Must come before the count grows and before the entry point runs: it clears what an earlier
    // plugin that refused may have left at this index, and a later reset would wipe the callbacks
    // the plugin sets.
    ResetRecords(n, name, hModule);
    // The plugin counts while its entry point runs, so that it can find
    // itself and register its exports.
    m_nPluginCount = n + 1;
    uint32_t uResult = pInit(&m_FunctionTable, &m_Callbacks[n], &m_PluginInfo[n]);
    // Lowering the count hides the records from Dispatch and the lookups, so callbacks set before
    // the refusal are not called.
    if (uResult == 0) {
        // The library stays loaded: the plugin may have handed out pointers
        // into it (exports, callbacks) before refusing.
        m_nPluginCount = n;
        ConsolePrint("Plugin error >> ZorvPluginInit in '%s' returned 0.\n", szPath);
        return 0;
    }
    return uResult;
}

void CPluginManager::ResetRecords(int32_t index, const char* name, LibraryHandle hModule) {
    PluginInfo& info = m_PluginInfo[index];
    // Clears the name's tail and the reserved bytes as well, so nothing from an earlier use of the
    // index shows.
    std::memset(&info, 0, sizeof(info));
    info.structSize = sizeof(PluginInfo);
    info.pluginId = index;
    // The limit of 31 is one below the 32-byte field, so its last byte keeps the zero from the
    // memset.
    StrCopyN(info.name, name, kMaxPluginInfoNameLength + 1);

    std::memset(&m_Callbacks[index], 0, sizeof(PluginCallbackTable));
    m_Callbacks[index].structSize = sizeof(PluginCallbackTable);
    m_pExports[index] = nullptr;
    m_uExportSizes[index] = 0;
    m_hModules[index] = hModule;
}

// The pointer leads into the manager's own array, so it stays valid as long as the manager;
// changes through it show in later lookups.
PluginInfo* CPluginManager::GetPluginInfo(int32_t pluginId) {
    if (pluginId < 0 || pluginId >= m_nPluginCount) {
        return nullptr;
    }
    return &m_PluginInfo[pluginId];
}

bool CPluginManager::SetPluginExports(int32_t pluginId, const void* table, uint32_t size) {
    if (pluginId < 0 || pluginId >= m_nPluginCount) {
        return false;
    }
    // Only the pointer is kept: the table stays the plugin's and must outlive its use by others. A
    // second call replaces the first.
    m_pExports[pluginId] = table;
    m_uExportSizes[pluginId] = size;
    return true;
}

// An unknown id and a plugin that exported nothing both give null and size 0, so a caller cannot
// tell them apart here.
const void* CPluginManager::GetPluginExports(int32_t pluginId, uint32_t* sizeOut) const {
    bool bValid = pluginId >= 0 && pluginId < m_nPluginCount;
    if (sizeOut != nullptr) {
        *sizeOut = bValid ? m_uExportSizes[pluginId] : 0;
    }
    return bValid ? m_pExports[pluginId] : nullptr;
}

// Searches in load order, so of two plugins with the same name the lower index is found. A plugin
// can find itself during its entry point because LoadPlugin has already counted it.
int32_t CPluginManager::FindPlugin(const char* name) const {
    if (name == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < m_nPluginCount; i++) {
        if (NamesEqualIgnoringCase(name, m_PluginInfo[i].name, ZORV_PLUGIN_NAME_SIZE)) {
            return i;
        }
    }
    return -1;
}

// Does not use Dispatch, because the first 0 ends the loop: with answers 1, 0 the third plugin is
// never initialised. Plugins without the callback count as agreeing.
int32_t CPluginManager::OnServerInitialise() {
    for (int32_t i = 0; i < m_nPluginCount; i++) {
        auto pCallback = m_Callbacks[i].OnServerInitialise;
        if (pCallback != nullptr && pCallback() == 0) {
            return 0;
        }
    }
    return 1;
}

void CPluginManager::OnServerShutdown() {
    // Plugins are told in load order, not in reverse.
    Dispatch(&PluginCallbackTable::OnServerShutdown, DispatchLocks());
}

void CPluginManager::OnServerFrame(float elapsedSeconds) {
    Dispatch(&PluginCallbackTable::OnServerFrame, DispatchLocks(), elapsedSeconds);
}

int32_t CPluginManager::OnPluginCommand(uint32_t commandId, const char* text) {
    // The callback returns nothing, so the command cannot be refused and the answer is fixed.
    Dispatch(&PluginCallbackTable::OnPluginCommand, DispatchLocks(), commandId, text);
    return 1;
}

int32_t CPluginManager::OnIncomingConnection(const char* name, const char* password,
                                             const char* address) {
    return Dispatch(&PluginCallbackTable::OnIncomingConnection, DispatchLocks(), name, password,
                    address);
}

void CPluginManager::OnEntityPoolChange(int32_t entityType, int32_t id, int32_t deleted) {
    Dispatch(&PluginCallbackTable::OnEntityPoolChange, DispatchLocks(), entityType, id, deleted);
}

void CPluginManager::OnServerPerformanceReport(int32_t count, const char* const* names,
                                               const uint64_t* totals) {
    Dispatch(&PluginCallbackTable::OnServerPerformanceReport, DispatchLocks(), count, names,
             totals);
}

// ---------------------------------------------------------------------------
// Events about entities

void CPluginManager::OnPlayerConnect(EventEntity player) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerConnect, player.nId);
}

void CPluginManager::OnPlayerDisconnect(EventEntity player, int32_t reason) {
    DispatchLocks locks;
    locks.pEntity = player.pLock;
    // A deletion mark on the leaving player does not end the loop, so the remaining plugins still
    // hear of the disconnect; only its destruction does.
    locks.bEntityStopsOnlyWhenDestroyed = true;
    Dispatch(&PluginCallbackTable::OnPlayerDisconnect, locks, player.nId, reason);
}

void CPluginManager::OnPlayerClientFlagSet(EventEntity player) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerClientFlagSet, player.nId);
}

void CPluginManager::OnPlayerClientFlagCleared(EventEntity player) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerClientFlagCleared, player.nId);
}

int32_t CPluginManager::OnPlayerRequestClass(EventEntity player, int32_t classIndex) {
    return PerCall(player.pLock, &PluginCallbackTable::OnPlayerRequestClass, player.nId,
                   classIndex);
}

int32_t CPluginManager::OnPlayerRequestSpawn(EventEntity player) {
    return PerCall(player.pLock, &PluginCallbackTable::OnPlayerRequestSpawn, player.nId);
}

void CPluginManager::OnPlayerSpawn(EventEntity player) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerSpawn, player.nId);
}

void CPluginManager::OnPlayerDeath(EventEntity player, EventEntity killer, int32_t reason,
                                   int32_t bodyPart) {
    // The victim is locked per call and the killer around the loop, so deleting the killer does
    // not stop the event. The killer's id is used only when it comes with a lock.
    EntityAndAroundPlayer(player.pLock, killer.pLock, &PluginCallbackTable::OnPlayerDeath,
                          player.nId, killer.pLock != nullptr ? killer.nId : 255, reason, bodyPart);
}

void CPluginManager::OnPlayerUpdate(EventEntity player, int32_t updateType) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerUpdate, player.nId, updateType);
}

int32_t CPluginManager::OnPlayerRequestEnterVehicle(EventEntity player, EventEntity vehicle,
                                                    int32_t seat) {
    // The player is locked before the vehicle, and a deletion of either ends the loop. The 0 of a
    // single plugin refuses the entry.
    return PlayerAndOther(player.pLock, vehicle.pLock, false, false,
                          &PluginCallbackTable::OnPlayerRequestEnterVehicle, player.nId,
                          vehicle.nId, seat);
}

void CPluginManager::OnPlayerEnterVehicle(EventEntity player, EventEntity vehicle, int32_t seat) {
    PlayerAndOther(player.pLock, vehicle.pLock, false, false,
                   &PluginCallbackTable::OnPlayerEnterVehicle, player.nId, vehicle.nId, seat);
}

void CPluginManager::OnPlayerExitVehicle(EventEntity player, EventEntity vehicle) {
    // The last flag lets the event go on when the player is only marked for deletion; a mark on
    // the vehicle still ends it.
    PlayerAndOther(player.pLock, vehicle.pLock, false, true,
                   &PluginCallbackTable::OnPlayerExitVehicle, player.nId, vehicle.nId);
}

void CPluginManager::OnPlayerNameChange(EventEntity player, const char* oldName,
                                        const char* newName) {
    AroundLoop(player.pLock, &PluginCallbackTable::OnPlayerNameChange, player.nId, oldName,
               newName);
}

void CPluginManager::OnPlayerStateChange(EventEntity player, int32_t oldState, int32_t newState) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerStateChange, player.nId, oldState,
            newState);
}

void CPluginManager::OnPlayerActionChange(EventEntity player, int32_t oldAction,
                                          int32_t newAction) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerActionChange, player.nId, oldAction,
            newAction);
}

void CPluginManager::OnPlayerStatusBit0Change(EventEntity player, int32_t value) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerStatusBit0Change, player.nId, value);
}

void CPluginManager::OnPlayerStatusBit1Change(EventEntity player, int32_t value) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerStatusBit1Change, player.nId, value);
}

void CPluginManager::OnPlayerKeysChange(EventEntity player, int32_t oldKeys, int32_t newKeys) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerKeysChange, player.nId, oldKeys, newKeys);
}

int32_t CPluginManager::OnPickupPickAttempt(EventEntity pickup, EventEntity player) {
    // The player goes in the helper's player place though the callback takes the pickup id first.
    // The pickup is locked first and released last, so the locks nest.
    return PlayerAndOther(player.pLock, pickup.pLock, true, false,
                          &PluginCallbackTable::OnPickupPickAttempt, pickup.nId, player.nId);
}

void CPluginManager::OnPickupPicked(EventEntity pickup, EventEntity player) {
    PlayerAndOther(player.pLock, pickup.pLock, true, false, &PluginCallbackTable::OnPickupPicked,
                   pickup.nId, player.nId);
}

void CPluginManager::OnVehicleUpdate(EventEntity vehicle, int32_t updateType) {
    PerCall(vehicle.pLock, &PluginCallbackTable::OnVehicleUpdate, vehicle.nId, updateType);
}

void CPluginManager::OnVehicleExplode(EventEntity vehicle) {
    PerCall(vehicle.pLock, &PluginCallbackTable::OnVehicleExplode, vehicle.nId);
}

void CPluginManager::OnVehicleRespawn(EventEntity vehicle) {
    PerCall(vehicle.pLock, &PluginCallbackTable::OnVehicleRespawn, vehicle.nId);
}

void CPluginManager::OnObjectShot(EventEntity object, EventEntity player, int32_t weapon) {
    EntityAndAroundPlayer(object.pLock, player.pLock, &PluginCallbackTable::OnObjectShot,
                          object.nId, player.nId, weapon);
}

void CPluginManager::OnObjectTouched(EventEntity object, EventEntity player) {
    EntityAndAroundPlayer(object.pLock, player.pLock, &PluginCallbackTable::OnObjectTouched,
                          object.nId, player.nId);
}

int32_t CPluginManager::OnPlayerChat(EventEntity player, const char* text) {
    return PerCall(player.pLock, &PluginCallbackTable::OnPlayerChat, player.nId, text);
}

int32_t CPluginManager::OnPlayerCommand(EventEntity player, const char* text) {
    return PerCall(player.pLock, &PluginCallbackTable::OnPlayerCommand, player.nId, text);
}

int32_t CPluginManager::OnPlayerPrivateMessage(EventEntity player, int32_t targetId,
                                               const char* text) {
    // The target is a bare id, so nothing here locks it or watches for its deletion.
    return PerCall(player.pLock, &PluginCallbackTable::OnPlayerPrivateMessage, player.nId, targetId,
                   text);
}

void CPluginManager::OnKeyBindDown(EventEntity player, int32_t bindId) {
    PerCall(player.pLock, &PluginCallbackTable::OnKeyBindDown, player.nId, bindId);
}

void CPluginManager::OnKeyBindUp(EventEntity player, int32_t bindId) {
    PerCall(player.pLock, &PluginCallbackTable::OnKeyBindUp, player.nId, bindId);
}

void CPluginManager::OnPlayerAwayChange(EventEntity player, int32_t away) {
    PerCall(player.pLock, &PluginCallbackTable::OnPlayerAwayChange, player.nId, away);
}

void CPluginManager::OnPlayerSpectate(EventEntity player, EventEntity target) {
    // Only the deletion of the spectating player ends the loop; the target is just kept alive.
    EntityAndAroundPlayer(player.pLock, target.pLock, &PluginCallbackTable::OnPlayerSpectate,
                          player.nId, target.pLock != nullptr ? target.nId : -1);
}

void CPluginManager::OnClientData(EventEntity player, const char* data) {
    AroundLoop(player.pLock, &PluginCallbackTable::OnClientData, player.nId, data);
}

void CPluginManager::OnCheckpointEntered(EventEntity checkpoint, EventEntity player) {
    EntityAndAroundPlayer(checkpoint.pLock, player.pLock, &PluginCallbackTable::OnCheckpointEntered,
                          checkpoint.nId, player.nId);
}

void CPluginManager::OnCheckpointExited(EventEntity checkpoint, EventEntity player) {
    EntityAndAroundPlayer(checkpoint.pLock, player.pLock, &PluginCallbackTable::OnCheckpointExited,
                          checkpoint.nId, player.nId);
}

void CPluginManager::OnSphereEntered(EventEntity sphere, EventEntity player) {
    EntityAndAroundPlayer(sphere.pLock, player.pLock, &PluginCallbackTable::OnSphereEntered,
                          sphere.nId, player.nId);
}

void CPluginManager::OnSphereExited(EventEntity sphere, EventEntity player) {
    EntityAndAroundPlayer(sphere.pLock, player.pLock, &PluginCallbackTable::OnSphereExited,
                          sphere.nId, player.nId);
}

// Null entities are skipped, here and in ReleaseAfterCall, so an event may come without a lock.
void CPluginManager::LockForCall(const DispatchLocks& locks) {
    if (locks.bOtherLockedFirst && locks.pOther != nullptr) {
        locks.pOther->Lock();
    }
    if (locks.pEntity != nullptr) {
        locks.pEntity->Lock();
    }
    if (!locks.bOtherLockedFirst && locks.pOther != nullptr) {
        locks.pOther->Lock();
    }
}

bool CPluginManager::ReleaseAfterCall(const DispatchLocks& locks) {
    bool bStop = false;
    if (locks.pEntity != nullptr) {
        // Release answers whether this was the last hold and the entity is gone. It must then not
        // be touched, so the mark is read only in the other branch.
        bool bDestroyed = locks.pEntity->Release();
        if (bDestroyed) {
            bStop = true;
        } else if (!locks.bEntityStopsOnlyWhenDestroyed && locks.pEntity->IsMarkedForDeletion()) {
            bStop = true;
        }
    }
    // Runs even if the first entity already ends the loop; otherwise the lock on the second would
    // never be given back.
    if (locks.pOther != nullptr) {
        bool bDestroyed = locks.pOther->Release();
        // The order of the two tests matters: a destroyed entity ends the condition before its
        // mark is read.
        if (bDestroyed || locks.pOther->IsMarkedForDeletion()) {
            bStop = true;
        }
    }
    return bStop;
}

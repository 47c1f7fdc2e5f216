// The phase lists of the server object, and the steps each row runs. This is
// the one file that includes every subsystem: the subsystems below know
// nothing of each other's phases, and reach the server only through the
// functions installed here.
#include "server/core/server_subsystems.h"

#include "base/str_copy_n.h"
#include "server/core/chat_handlers.h"
#include "server/core/join_handlers.h"
#include "server/core/pickup_handlers.h"
#include "server/core/server.h"
#include "server/entities/custom_weapons.h"
#include "server/entities/pickup.h"
#include "server/entities/pickup_stream_hooks.h"
#include "server/entities/weapon_rules.h"
#include "server/net/network.h"
#include "server/net/query_info_snapshot.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/players/player_server_hooks.h"
#include "server/players/player_stream_hooks.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"
#include "shared/server_file_list.h"

namespace {

// The store's lines go through the plugins' log operation, like the other
// start-up lines, so that a plugin host can take them over.
void LogStoreLine(const char* line) {
    CallLogMessage("%s", line);
}

// The players reach the server through these; the server object is known
// only once its constructor has returned.
uint32_t ServerTickTime() {
    return g_pServer != nullptr ? g_pServer->GetTickTime() : 0;
}

void ServerKickPlayer(int32_t slot, bool silent) {
    if (g_pServer != nullptr) {
        g_pServer->KickPlayer(slot, silent);
    }
}

void ServerWelcome(CPlayer* player) {
    if (g_pServer != nullptr) {
        g_pServer->WelcomePlayer(player);
    }
}

void ServerAnnounceDisconnect(CPlayer* player, uint8_t reason) {
    if (g_pServer != nullptr) {
        g_pServer->SendDisconnectMessage(player, reason);
    }
}

void ServerSendClientMessage(CPlayer* player, uint32_t colour, const char* text) {
    CServer::SendClientMessagePacket(player, colour, text);
}

void ServerCreateExplosion(uint32_t world, uint32_t type, float x, float y, float z,
                           CPlayer* responsible, uint8_t flag) {
    if (g_pServer != nullptr) {
        g_pServer->CreateExplosion(world, type, x, y, z, responsible, flag);
    }
}

// The key of the player in the slot, 0 for none: what an owned checkpoint
// or sphere compares its owner's key with.
uint32_t ServerPlayerKey(uint32_t slot) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    CPlayer* player = pool != nullptr ? pool->Get(static_cast<int32_t>(slot)) : nullptr;
    return player != nullptr ? player->GetKey() : 0;
}

const EntityServerHooks g_EntityServerHooks = {
    &ServerTickTime,
    &ServerPlayerKey,
};

// An entity pool learns the streamer its entities tell of every change, and
// the streamer learns how to look the pool's entities up.
template <class TPool, class THooks>
void AttachToStreamer(TPool* pool, CStreamer* streamer,
                      void (CStreamer::*pfnSetHooks)(const THooks*), const THooks* hooks) {
    pool->State().pStreamer = streamer;
    (streamer->*pfnSetHooks)(hooks);
}

// The players still to be deleted walk their stream lists as they go, so
// the streamer must find no entity of a pool that is gone.
template <class TPool, class THooks>
void DeleteEntityPool(TPool** pool, CStreamer* streamer,
                      void (CStreamer::*pfnSetHooks)(const THooks*)) {
    delete *pool;
    *pool = nullptr;
    if (streamer != nullptr) {
        (streamer->*pfnSetHooks)(nullptr);
    }
}

template <class TPool>
TPool* NewEntityPool() {
    TPool* pool = new TPool();
    pool->State().pHooks = &g_EntityServerHooks;
    return pool;
}

const PlayerServerHooks g_PlayerServerHooks = {
    &ServerTickTime,           &ServerKickPlayer,        &ServerWelcome,
    &ServerAnnounceDisconnect, &ServerSendClientMessage, &ServerCreateExplosion,
};

// The query responder's snapshot: the server's texts and limits, then the
// players' part.
bool FillQuerySnapshot(QueryInfoSnapshot* snapshot) {
    if (g_pServer == nullptr) {
        return false;
    }
    StrCopyN(snapshot->szVersion, g_pServer->GetVersion(), QueryInfoSnapshot::VERSION_SIZE);
    snapshot->bPassword = g_pServer->HasPassword() ? 1 : 0;
    int max = g_pServer->GetMaxPlayers();
    snapshot->nMaxPlayers = static_cast<uint16_t>(max < 0 ? 0 : (max > 0xFFFF ? 0xFFFF : max));
    g_pServer->GetServerName(snapshot->szServerName, QueryInfoSnapshot::SERVER_NAME_SIZE);
    g_pServer->GetGameMode(snapshot->szGameMode, QueryInfoSnapshot::TEXT_SIZE);
    g_pServer->GetMapName(snapshot->szMapName, QueryInfoSnapshot::TEXT_SIZE);
    if (CPlayerPool* pool = g_pServer->GetPlayerPool()) {
        pool->FillQuerySnapshot(snapshot);
    }
    return true;
}

template <class TStep, size_t N>
ServerPhase<TStep> PhaseOf(const TStep (&steps)[N]) {
    return {steps, static_cast<int32_t>(N)};
}

}  // namespace

ServerPhase<ServerStep> GetConstructionSteps() {
    // After the settings; the started flag is set when the last row is done.
    static const ServerStep steps[] = {
        {"plugins", &CServer::LoadPlugins},
        // The key-binding table is cleared here (key bindings).
        {"store", &CServer::CreateStore},
        {"entities", &CServer::LoadCustomWeapons},
        {"net", &CServer::StartNetwork},
        {"core", &CServer::LoadBans},
        {"net", &CServer::RegisterHandlers},
        {"players", &CServer::CreatePlayerPool},
        // The other pools are rows here, in this order: vehicles, pickups,
        // objects, channel table, checkpoints, spheres.
        {"entities", &CServer::CreatePickupPool},
        {"core", &CServer::PrintStartedBanner},
        {"core", &CServer::ResetProfiling},
        {"streaming", &CServer::CreateStreamer},
    };
    return PhaseOf(steps);
}

ServerPhase<ServerFrameStep> GetFrameSteps() {
    static const ServerFrameStep steps[] = {
        {"net", &CServer::ProcessNetwork, PROFILE_PACKETS, false},
        {"core", &CServer::ProcessPerformanceReport, kNoProfileSection, false},
        {"core", &CServer::ProcessJoinSweep, kNoProfileSection, false},
        {"players", &CServer::ProcessPlayers, PROFILE_PLAYERS, true},
        // Rows here: the vehicle pool (PROFILE_VEHICLES), the pickup pool
        // (PROFILE_PICKUPS), the object pool (PROFILE_OBJECTS).
        {"entities", &CServer::ProcessPickups, PROFILE_PICKUPS, true},
        // The streamer adds its own two sections.
        {"streaming", &CServer::ProcessStreamer, kNoProfileSection, true},
        {"core", &CServer::ProcessClock, kNoProfileSection, true},
        // Key-binding changes are sent here (key bindings).
        {"plugins", &CServer::ProcessPluginFrame, PROFILE_PLUGIN_FRAME, true},
    };
    return PhaseOf(steps);
}

ServerPhase<ServerWelcomeStep> GetWelcomeSteps() {
    static const ServerWelcomeStep steps[] = {
        {"core", &CServer::SendWelcome},
        {"players", &CServer::SendInitialFlags},
        {"core", &CServer::SendWorldSettings},
        {"core", &CServer::SendClock},
        {"core", &CServer::SendExtraSettings},
        {"streaming", &CServer::SendStreamKeys},
        {"players", &CServer::SendOtherPlayersInfo},
        {"entities", &CServer::SendWeaponRules},
        // Rows here, in this order: the vehicle model rules (220), the map
        // markers the player can see (223), the bound key bindings (221),
        // the set channel entries (225).
        {"players", &CServer::SendPlayerToOthers},
        {"core", &CServer::SendConnectMessage},
    };
    return PhaseOf(steps);
}

ServerPhase<ServerStep> GetShutdownSteps() {
    static const ServerStep steps[] = {
        {"core", &CServer::PrintShutdownBanner},
        // Rows here: the pickup, object, checkpoint and sphere pools are
        // deleted, then every vehicle.
        {"entities", &CServer::DeletePickupPool},
        {"players", &CServer::DeleteAllPlayers},
        // Row here: the vehicle pool is deleted.
        {"players", &CServer::DeletePlayerPool},
        // The streamer goes after the pools: their entities' destructors
        // still call it.
        {"streaming", &CServer::DeleteStreamer},
        // Row here: the channel table is deleted.
        {"net", &CServer::DeleteNetwork},
    };
    return PhaseOf(steps);
}

// ---------------------------------------------------------------------------
// Construction

void CServer::LoadPlugins() {
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->LoadPlugins(m_szPlugins);
    }
}

void CServer::CreateStore() {
    g_pServerFileList = new CServerFileList("./store", LogStoreLine);
}

void CServer::LoadCustomWeapons() {
    ::LoadCustomWeapons(g_pServerFileList);
}

void CServer::LoadBans() {
    LoadBanList();
}

void CServer::RegisterHandlers() {
    // Each subsystem registers the handlers of its client messages.
    RegisterJoinHandlers(g_pNetwork);
    RegisterChatHandlers(g_pNetwork);
    RegisterPickupHandlers(g_pNetwork);
    g_pNetwork->SetQuerySnapshotSource(&FillQuerySnapshot);
}

void CServer::CreatePlayerPool() {
    m_pPlayerPool = new CPlayerPool();
    m_pPlayerPool->SetServerHooks(&g_PlayerServerHooks);
}

void CServer::CreatePickupPool() {
    m_pPickupPool = NewEntityPool<CPickupPool>();
}

void CServer::CreateStreamer() {
    m_pStreamer = new CStreamer(1000, 1000);
    m_pStreamer->SetPlayerHooks(GetPlayerStreamHooks(m_pPlayerPool));
    m_pStreamer->SetKeyMessageSender(&SendStreamKeySetUpdate);
    m_pPlayerPool->SetStreamer(m_pStreamer);
    AttachToStreamer(m_pPickupPool, m_pStreamer, &CStreamer::SetPickupHooks,
                     GetPickupStreamHooks(m_pPickupPool));
}

// ---------------------------------------------------------------------------
// Frame

void CServer::ProcessNetwork(float /*elapsed*/) {
    g_pNetwork->Process();
}

void CServer::ProcessPlayers(float /*elapsed*/) {
    m_pPlayerPool->Process();
}

void CServer::ProcessPickups(float /*elapsed*/) {
    m_pPickupPool->Process();
}

void CServer::ProcessStreamer(float /*elapsed*/) {
    StreamStepTimes times = m_pStreamer->Step(m_nTick);
    if (times.bPlayerStep) {
        AddProfileTime(PROFILE_STREAMING, times.nPlayerMicroseconds);
    }
    if (times.bVehicleStep) {
        AddProfileTime(PROFILE_VEHICLE_PROXIMITY, times.nVehicleMicroseconds);
    }
}

void CServer::ProcessClock(float /*elapsed*/) {
    UpdateClock();
}

void CServer::ProcessPluginFrame(float elapsed) {
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnServerFrame(elapsed);
    }
}

// ---------------------------------------------------------------------------
// Welcome

void CServer::SendInitialFlags(CPlayer* player) {
    player->SendInitialFlags(m_bDefaultPlayerFlag0100 != 0);
}

void CServer::SendStreamKeys(CPlayer* player) {
    if (m_pStreamer != nullptr) {
        m_pStreamer->SendKeySetTo(player);
    }
}

void CServer::SendOtherPlayersInfo(CPlayer* player) {
    m_pPlayerPool->SendAllInfoTo(player);
}

void CServer::SendWeaponRules(CPlayer* player) {
    SendWeaponRulesTo(player->GetId());
}

void CServer::SendPlayerToOthers(CPlayer* player) {
    player->SendInfoToOthers();
}

// ---------------------------------------------------------------------------
// Shutdown

void CServer::DeletePickupPool() {
    DeleteEntityPool(&m_pPickupPool, m_pStreamer, &CStreamer::SetPickupHooks);
}

void CServer::DeleteAllPlayers() {
    m_pPlayerPool->DeleteAll();
}

void CServer::DeletePlayerPool() {
    delete m_pPlayerPool;
    m_pPlayerPool = nullptr;
}

void CServer::DeleteStreamer() {
    delete m_pStreamer;
    m_pStreamer = nullptr;
}

void CServer::DeleteNetwork() {
    delete g_pNetwork;
    g_pNetwork = nullptr;
}

// The phase lists of the server object, and the steps each row runs. This is
// the one file that includes every subsystem: the subsystems below know
// nothing of each other's phases, and reach the server only through the
// functions installed here.
#include "server/core/server_subsystems.h"

#include "base/str_copy_n.h"
#include "server/core/admin_handlers.h"
#include "server/core/download_handlers.h"
#include "server/core/join_handlers.h"
#include "server/core/server.h"
#include "server/entities/channel_table.h"
#include "server/entities/checkpoint.h"
#include "server/entities/custom_weapons.h"
#include "server/entities/entity_stream_hooks.h"
#include "server/entities/key_bind_handlers.h"
#include "server/entities/key_bind_table.h"
#include "server/entities/map_marker_table.h"
#include "server/entities/object.h"
#include "server/entities/pickup.h"
#include "server/entities/screen_image_table.h"
#include "server/entities/screen_text_table.h"
#include "server/entities/sphere.h"
#include "server/entities/vehicle_handlers.h"
#include "server/entities/vehicle_pool.h"
#include "server/entities/vehicle_stream_hooks.h"
#include "server/entities/weapon_rules.h"
#include "server/net/network.h"
#include "server/net/query_info_snapshot.h"
#include "server/players/chat_handlers.h"
#include "server/players/entity_handlers.h"
#include "server/players/pickup_handlers.h"
#include "server/players/player.h"
#include "server/players/player_display_hooks.h"
#include "server/players/player_handlers.h"
#include "server/players/player_pool.h"
#include "server/players/player_server_hooks.h"
#include "server/players/player_stream_hooks.h"
#include "server/players/sync_handlers.h"
#include "server/players/vehicle_seat_handlers.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"
#include "shared/server_file_list.h"

namespace {

// The store's lines go through the plugins' log operation, like the other
// start-up lines, so that a plugin host can take them over.
void LogStoreLine(const char* line) {
    // The line is an argument and not the format, so a percent sign in a file name is printed as
    // it stands.
    CallLogMessage("%s", line);
}

// The players, the vehicles and the other entities reach the server through
// these, each handed the server its table names.
uint32_t ServerTickTime(CServer* server) {
    return server->GetTickTime();
}

// The vehicle rules' defaults of fields 31 to 33 follow these flags.
bool ServerWorldFlag(CServer* server, uint32_t mask) {
    return server->TestWorldFlag(mask);
}

void ServerKickPlayer(CServer* server, int32_t slot, bool silent) {
    server->KickPlayer(slot, silent);
}

void ServerWelcome(CServer* server, CPlayer* player) {
    server->WelcomePlayer(player);
}

// Disconnects are announced from the players' side through this hook, while the connect
// announcement is the last row of GetWelcomeSteps.
void ServerAnnounceDisconnect(CServer* server, CPlayer* player, uint8_t reason) {
    server->SendDisconnectMessage(player, reason);
}

// The killer may be null, for a death nobody caused; with a null victim SendDeathMessage does
// nothing.
void ServerAnnounceDeath(CServer* server, CPlayer* victim, CPlayer* killer, int32_t reason,
                         int32_t bodyPart) {
    server->SendDeathMessage(victim, killer, reason, bodyPart);
}

CPlayerClassTable* ServerClassTable(CServer* server) {
    return server->GetClassTable();
}

// The key of the player in the slot, 0 for none: what an owned checkpoint
// or sphere compares its owner's key with.
uint32_t ServerPlayerKey(CServer* server, uint32_t slot) {
    // DeletePlayerPool clears the server's pointer while later shutdown rows still run, so a
    // missing pool gives the same answer as an empty slot: key 0.
    CPlayerPool* pool = server->GetPlayerPool();
    CPlayer* player = pool != nullptr ? pool->Get(static_cast<int32_t>(slot)) : nullptr;
    return player != nullptr ? player->GetKey() : 0;
}

void ServerCreateVehicleExplosion(CServer* server, CVehicle* vehicle, uint32_t type, float dx,
                                  float dy, float dz, CPlayer* responsible) {
    server->CreateVehicleExplosion(vehicle, type, dx, dy, dz, responsible);
}

float ServerVehicleRespawnHeight(CServer* server) {
    return server->GetVehicleRespawnHeight();
}

bool ServerIsAnticheatOff(CServer* server) {
    return server->IsAnticheatOff() != 0;
}

// The players look a vehicle up at the moment of use and are never handed the pool, because it is
// created after theirs and deleted before it. Null means no such vehicle or no pool.
CVehicle* ServerGetVehicle(CServer* server, uint32_t id) {
    CVehiclePool* pool = server->GetVehiclePool();
    return pool != nullptr ? pool->Get(static_cast<int32_t>(id)) : nullptr;
}

// The object pool is deleted before the players are, so a player that asks for an object while it
// is being deleted gets null.
CObject* ServerGetObject(CServer* server, uint32_t id) {
    CObjectPool* pool = server->GetObjectPool();
    return pool != nullptr ? pool->Get(static_cast<int32_t>(id)) : nullptr;
}

void ServerSendClientMessage(CServer* server, CPlayer* player, uint32_t colour, const char* text) {
    server->SendClientMessagePacket(player, colour, text);
}

void ServerCreateExplosion(CServer* server, uint32_t world, uint32_t type, float x, float y,
                           float z, CPlayer* responsible, uint8_t flag) {
    server->CreateExplosion(world, type, x, y, z, responsible, flag);
}

CLineLimiter* ServerLineLimiter(CServer* server) {
    return server->GetLineLimiter();
}

// Fills the whole table in one place. The functions take the server as their first argument, which
// is why pServer travels with them: the players can call back without including the server's
// header. A new hook needs its function above and its line here.
PlayerServerHooks PlayerServerHooksOf(CServer* server) {
    PlayerServerHooks hooks;
    hooks.pServer = server;
    hooks.pfnGetTickTime = &ServerTickTime;
    hooks.pfnKickPlayer = &ServerKickPlayer;
    hooks.pfnWelcome = &ServerWelcome;
    hooks.pfnAnnounceDisconnect = &ServerAnnounceDisconnect;
    hooks.pfnAnnounceDeath = &ServerAnnounceDeath;
    hooks.pfnGetClassTable = &ServerClassTable;
    hooks.pfnIsAnticheatOff = &ServerIsAnticheatOff;
    hooks.pfnGetVehicle = &ServerGetVehicle;
    hooks.pfnGetObject = &ServerGetObject;
    hooks.pfnSendClientMessage = &ServerSendClientMessage;
    hooks.pfnCreateExplosion = &ServerCreateExplosion;
    hooks.pfnTestWorldFlag = &ServerWorldFlag;
    hooks.pfnCreateVehicleExplosion = &ServerCreateVehicleExplosion;
    hooks.pfnGetLineLimiter = &ServerLineLimiter;
    return hooks;
}

// One table serves the pickup, object, checkpoint and sphere pools alike; NewEntityPool gives each
// of them its address.
EntityServerHooks EntityServerHooksOf(CServer* server) {
    EntityServerHooks hooks;
    hooks.pServer = server;
    hooks.pfnGetTickTime = &ServerTickTime;
    hooks.pfnGetPlayerKey = &ServerPlayerKey;
    return hooks;
}

// Built when the vehicle pool is created and handed straight to it, whereas the players' and the
// entities' tables are kept as members of the server.
VehicleServerHooks VehicleServerHooksOf(CServer* server) {
    VehicleServerHooks hooks;
    hooks.pServer = server;
    hooks.pfnGetTickTime = &ServerTickTime;
    hooks.pfnTestWorldFlag = &ServerWorldFlag;
    hooks.pfnGetRespawnHeight = &ServerVehicleRespawnHeight;
    return hooks;
}

// An entity pool learns the streamer its entities tell of every change, and
// the streamer learns how to look the pool's entities up.
template <class TPool>
void AttachToStreamer(TPool* pool, CStreamer* streamer) {
    // The two directions belong together: with the first alone the entities would report to a
    // streamer that cannot look them up. The entity type that PoolEntity derives from the pool
    // type picks the streamer's kind, so one template serves all four pools.
    pool->State().pStreamer = streamer;
    const StreamEntityHooks<PoolEntity<TPool>> hooks = GetEntityStreamHooks(pool);
    streamer->Kind<PoolEntity<TPool>>().SetHooks(&hooks);
}

// The players still to be deleted walk their stream lists as they go, so
// the streamer must find no entity of a pool that is gone.
template <class TPool>
void DeleteEntityPool(TPool** pool, CStreamer* streamer) {
    // The pool goes first, with its hooks still installed, because the destructors of its entities
    // call the streamer. The hooks come out once there is nothing left to look up.
    delete *pool;
    *pool = nullptr;
    if (streamer != nullptr) {
        streamer->Kind<PoolEntity<TPool>>().SetHooks(nullptr);
    }
}

// The plugin host's pool-change event; none without a host.
EntityPoolChangeSink PoolChangeSinkOf(CPluginManager* plugins) {
    // Without a host the pools get a default-made sink, so they can be set up the same way in both
    // cases.
    return plugins != nullptr ? plugins->GetPoolChangeSink() : EntityPoolChangeSink();
}

// Makes a pool that is ready but for its streamer, which does not exist yet: AttachToStreamer adds
// it in the last construction row. The caller owns the result and gives it back through
// DeleteEntityPool.
template <class TPool>
TPool* NewEntityPool(CNetwork* network, const EntityServerHooks* hooks, CPluginManager* plugins) {
    TPool* pool = new TPool();
    pool->State().pNetwork = network;
    pool->State().pHooks = hooks;
    pool->SetPoolChangeSink(PoolChangeSinkOf(plugins));
    return pool;
}

// The query responder's snapshot: the server's texts and limits, then the
// players' part.
bool FillQuerySnapshot(void* context, QueryInfoSnapshot* snapshot) {
    // The context is the server pointer that RegisterHandlers passes along with this function, so
    // the cast must match the type given there.
    const CServer* server = static_cast<const CServer*>(context);
    StrCopyN(snapshot->szVersion, server->GetVersion(), QueryInfoSnapshot::VERSION_SIZE);
    // Only whether a password is set goes into the snapshot, not its text.
    snapshot->bPassword = server->HasPassword() ? 1 : 0;
    int max = server->GetMaxPlayers();
    // The field has 16 bits, so the limit is cut to its range first: 70000 becomes 65535 and -5
    // becomes 0. A bare cast would turn 70000 into 4464.
    snapshot->nMaxPlayers = static_cast<uint16_t>(max < 0 ? 0 : (max > 0xFFFF ? 0xFFFF : max));
    server->GetServerName(snapshot->szServerName, QueryInfoSnapshot::SERVER_NAME_SIZE);
    server->GetGameMode(snapshot->szGameMode, QueryInfoSnapshot::TEXT_SIZE);
    server->GetMapName(snapshot->szMapName, QueryInfoSnapshot::TEXT_SIZE);
    // Without a player pool the players' part stays as the caller left it, and the snapshot still
    // counts as filled.
    if (CPlayerPool* pool = server->GetPlayerPool()) {
        pool->FillQuerySnapshot(snapshot);
    }
    return true;
}

template <class T>
void DeleteAndClear(T** ppObject) {
    // Deleting null does nothing, so after the pointer is cleared a second call is harmless.
    delete *ppObject;
    *ppObject = nullptr;
}

// Takes the row count from the array's type, so adding a row to a list needs no other change: the
// eleven rows of GetFrameSteps give 11. The result points into the array and does not copy it,
// which is why the lists are static; a local array would be gone when the caller walks it.
template <class TStep, size_t N>
ServerPhase<TStep> PhaseOf(const TStep (&steps)[N]) {
    return {steps, static_cast<int32_t>(N)};
}

}  // namespace

// The order is a chain of needs. The weapons are loaded from the store, the player pool takes the
// custom weapons and the map markers, and the handlers take references to the pools. The streamer
// comes last because it is joined to the players, the vehicles and all four entity pools at once.
// A row moved above one it relies on would pass on a null pointer.
ServerPhase<ServerStep> GetConstructionSteps() {
    // After the settings; the started flag is set when the last row is done.
    static const ServerStep steps[] = {
        {"plugins", &CServer::LoadPlugins},
        // The display tables that belong to no pool, empty from the start.
        {"entities", &CServer::CreateKeyBindTable},
        {"entities", &CServer::CreateMapMarkerTable},
        {"entities", &CServer::CreateScreenImageTable},
        {"entities", &CServer::CreateScreenTextTable},
        {"store", &CServer::CreateStore},
        {"entities", &CServer::CreateWeapons},
        {"net", &CServer::StartNetwork},
        {"core", &CServer::LoadBans},
        {"players", &CServer::CreatePlayerPool},
        {"entities", &CServer::CreateVehiclePool},
        {"entities", &CServer::CreatePickupPool},
        // After the objects, the channel table.
        {"entities", &CServer::CreateObjectPool},
        {"entities", &CServer::CreateChannelTable},
        {"entities", &CServer::CreateCheckpointPool},
        {"entities", &CServer::CreateSpherePool},
        // After the subsystems that the handlers are registered with.
        {"net", &CServer::RegisterHandlers},
        {"core", &CServer::PrintStartedBanner},
        {"core", &CServer::ResetProfiling},
        {"streaming", &CServer::CreateStreamer},
    };
    return PhaseOf(steps);
}

// The network runs first, so the players, vehicles, pickups and objects are processed after the
// messages that came in this frame. The streamer follows them and thus works on their new state.
// The plugins' frame event closes the frame. A step without a section of its own carries
// kNoProfileSection.
ServerPhase<ServerFrameStep> GetFrameSteps() {
    static const ServerFrameStep steps[] = {
        {"net", &CServer::ProcessNetwork, PROFILE_PACKETS, false},
        {"core", &CServer::ProcessPerformanceReport, kNoProfileSection, false},
        {"core", &CServer::ProcessJoinSweep, kNoProfileSection, false},
        {"players", &CServer::ProcessPlayers, PROFILE_PLAYERS, true},
        {"entities", &CServer::ProcessVehicles, PROFILE_VEHICLES, true},
        {"entities", &CServer::ProcessPickups, PROFILE_PICKUPS, true},
        {"entities", &CServer::ProcessObjects, PROFILE_OBJECTS, true},
        // The streamer adds its own two sections.
        {"streaming", &CServer::ProcessStreamer, kNoProfileSection, true},
        {"core", &CServer::ProcessClock, kNoProfileSection, true},
        {"entities", &CServer::ProcessKeyBindChanges, kNoProfileSection, true},
        {"plugins", &CServer::ProcessPluginFrame, PROFILE_PLUGIN_FRAME, true},
    };
    return PhaseOf(steps);
}

// The new player is first told the settings, the other players and the display tables; after that
// the others are told of the player, and the announcement ends the list. SendClock gets the player
// here and so, unlike a broadcast to all, leaves the time of the last clock broadcast alone.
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
        {"entities", &CServer::SendVehicleModelRules},
        {"entities", &CServer::SendMapMarkers},
        {"entities", &CServer::SendKeyBinds},
        {"entities", &CServer::SendChannelEntries},
        {"players", &CServer::SendPlayerToOthers},
        {"core", &CServer::SendConnectMessage},
    };
    return PhaseOf(steps);
}

// Vehicles and players are emptied out while both of their pools still stand, so that one kind can
// still look up the other while it is deleted; then the two pools go. The display tables follow
// the player pool, and the weapons go before the network because the weapon rules hold a pointer
// to it.
ServerPhase<ServerStep> GetShutdownSteps() {
    static const ServerStep steps[] = {
        {"core", &CServer::PrintShutdownBanner},
        {"entities", &CServer::DeletePickupPool},
        {"entities", &CServer::DeleteObjectPool},
        {"entities", &CServer::DeleteCheckpointPool},
        {"entities", &CServer::DeleteSpherePool},
        {"entities", &CServer::DeleteAllVehicles},
        {"players", &CServer::DeleteAllPlayers},
        {"entities", &CServer::DeleteVehiclePool},
        {"players", &CServer::DeletePlayerPool},
        // The streamer goes after the pools: their entities' destructors
        // still call it.
        {"streaming", &CServer::DeleteStreamer},
        {"entities", &CServer::DeleteChannelTable},
        {"entities", &CServer::DeleteScreenTextTable},
        {"entities", &CServer::DeleteScreenImageTable},
        {"entities", &CServer::DeleteMapMarkerTable},
        {"entities", &CServer::DeleteKeyBindTable},
        {"entities", &CServer::DeleteWeapons},
        {"net", &CServer::DeleteNetwork},
        // Last: the network's file pushes read the store's files.
        {"store", &CServer::DeleteStore},
    };
    return PhaseOf(steps);
}

// ---------------------------------------------------------------------------
// Construction

// Before the rows: the tables through which the subsystems below reach the
// server, each naming it, and the display tables' way to the players.
void CServer::FillHookTables() {
    // This table and the next are members because the pools are given their addresses, so they
    // have to stay in place for as long as the pools live.
    m_PlayerServerHooks = PlayerServerHooksOf(this);
    m_EntityServerHooks = EntityServerHooksOf(this);
    // There is no player pool yet, hence the null. CreatePlayerPool fills the field in later and
    // DeletePlayerPool clears it again.
    m_DisplayHooks = GetPlayerDisplayHooks(nullptr);
    // The pointer is taken as it is at this moment, so the network object must already exist here;
    // the StartNetwork row comes too late to supply it.
    m_DisplayHooks.pNetwork = m_pNetwork.get();
    m_DisplayHooks.poolChange = PoolChangeSinkOf(m_pPlugins);
}

void CServer::LoadPlugins() {
    // A server without a plugin host is a valid setup: the step is passed over, as
    // ProcessPluginFrame is in every frame.
    if (m_pPlugins != nullptr) {
        m_pPlugins->LoadPlugins(m_Settings.m_szPlugins);
    }
}

void CServer::CreateStore() {
    // The path is relative to the working directory the server is started in.
    m_pStore = std::make_unique<CServerFileList>("./store", LogStoreLine);
}

// The store's custom weapons, and the rules that override the weapons'
// values.
void CServer::CreateWeapons() {
    m_pCustomWeapons = std::make_unique<CCustomWeapons>();
    // Needs the store from the row before. The weapons must be in place before CreatePlayerPool,
    // which hands the player pool a plain pointer to them.
    m_pCustomWeapons->Load(m_pStore.get());
    m_pWeaponRules = std::make_unique<CWeaponRules>(m_pNetwork.get());
}

void CServer::LoadBans() {
    // Runs before RegisterHandlers, so the bans are loaded before a join handler can be called.
    GetBanList().Load();
}

// Each handler is registered with the subsystem it serves, which it is
// then called with; no message is received before construction ends.
void CServer::RegisterHandlers() {
    // The pointers are dereferenced here to bind the handlers' references, so the network, the
    // pools and the key bind table must all exist by now. No handler is given the streamer, which
    // is why its row may follow this one.
    CNetwork& network = *m_pNetwork;
    RegisterJoinHandlers(network, *this);
    RegisterAdminHandlers(network, *this);
    RegisterDownloadHandlers(network, *this);
    RegisterPlayerHandlers(network, *m_pPlayerPool);
    RegisterChatHandlers(network, *m_pPlayerPool);
    RegisterSyncHandlers(network, *m_pPlayerPool);
    RegisterVehicleSeatHandlers(network, *m_pVehiclePool);
    RegisterVehicleHandlers(network, *m_pVehiclePool);
    RegisterPickupHandlers(network, *m_pPickupPool);
    RegisterEntityHandlers(network, *m_pObjectPool, *m_pCheckpointPool, *m_pSpherePool);
    RegisterKeyBindHandlers(network, *m_pKeyBindTable);
    // The server passes itself as the context that FillQuerySnapshot casts back.
    network.SetQuerySnapshotSource(&FillQuerySnapshot, this);
}

// What the pool is given here is borrowed: the server keeps ownership, and the shutdown rows
// delete the pool before the weapons, the map markers and the network. The streamer is set later,
// by CreateStreamer.
void CServer::CreatePlayerPool() {
    m_pPlayerPool = new CPlayerPool();
    m_pPlayerPool->SetServerHooks(&m_PlayerServerHooks);
    m_pPlayerPool->SetCustomWeapons(m_pCustomWeapons.get());
    m_pPlayerPool->SetPlugins(m_pPlugins);
    m_pPlayerPool->SetNetwork(m_pNetwork.get());
    m_pPlayerPool->SetMapMarkers(m_pMapMarkerTable.get());
    // The display tables made earlier hold the address of m_DisplayHooks, not the pool, so this
    // one assignment lets all of them reach the players.
    m_DisplayHooks.pPlayers = m_pPlayerPool;
}

// The display tables reach the players through the players' hooks, which
// find them in the player pool once it exists.
void CServer::CreateKeyBindTable() {
    m_pKeyBindTable = std::make_unique<CKeyBindTable>(&m_DisplayHooks);
}

void CServer::CreateMapMarkerTable() {
    m_pMapMarkerTable = std::make_unique<CMapMarkerTable>(&m_DisplayHooks);
}

void CServer::CreateScreenImageTable() {
    m_pScreenImageTable = std::make_unique<CScreenImageTable>(&m_DisplayHooks);
}

void CServer::CreateScreenTextTable() {
    m_pScreenTextTable = std::make_unique<CScreenTextTable>(&m_DisplayHooks);
}

void CServer::CreateChannelTable() {
    // Held by a plain pointer, unlike the other display tables, so DeleteChannelTable has to
    // delete it by hand.
    m_pChannelTable = new CChannelTable(&m_DisplayHooks);
}

// The pool has no streamer until CreateStreamer sets one. Its link to the players is a table of
// functions, like its link to the server, so it needs no player pool at this point.
void CServer::CreateVehiclePool() {
    m_pVehiclePool = new CVehiclePool();
    m_pVehiclePool->SetPlugins(m_pPlugins);
    m_pVehiclePool->SetNetwork(m_pNetwork.get());
    m_pVehiclePool->SetPoolChangeSink(PoolChangeSinkOf(m_pPlugins));
    m_pVehiclePool->SetServerHooks(VehicleServerHooksOf(this));
    const VehiclePlayerHooks players = GetVehiclePlayerHooks();
    m_pVehiclePool->SetPlayerHooks(&players);
}

// Like the three pools below, it shares m_EntityServerHooks and stays unknown to the streamer
// until the last construction row.
void CServer::CreatePickupPool() {
    m_pPickupPool = NewEntityPool<CPickupPool>(m_pNetwork.get(), &m_EntityServerHooks, m_pPlugins);
}

void CServer::CreateObjectPool() {
    m_pObjectPool = NewEntityPool<CObjectPool>(m_pNetwork.get(), &m_EntityServerHooks, m_pPlugins);
}

void CServer::CreateCheckpointPool() {
    m_pCheckpointPool =
        NewEntityPool<CCheckpointPool>(m_pNetwork.get(), &m_EntityServerHooks, m_pPlugins);
}

void CServer::CreateSpherePool() {
    m_pSpherePool = NewEntityPool<CSpherePool>(m_pNetwork.get(), &m_EntityServerHooks, m_pPlugins);
}

// Joins the streamer to both sides: it gets hooks to look up players, vehicles and entities, and
// each pool gets the streamer to report to. The hooks are made from the pool pointers as they are
// now, so a pool replaced later would have to be attached again.
void CServer::CreateStreamer() {
    m_pStreamer = new CStreamer(1000, 1000);
    const StreamPlayerHooks players = GetPlayerStreamHooks(m_pPlayerPool);
    m_pStreamer->SetPlayerHooks(&players);
    const StreamVehicleHooks vehicles = GetVehicleStreamHooks(m_pVehiclePool);
    m_pStreamer->SetVehicleHooks(&vehicles);
    m_pVehiclePool->SetStreamer(m_pStreamer);
    // The streamer sends its key messages through this function and the network given with it, so
    // it must be deleted before the network is.
    m_pStreamer->SetKeyMessageSender(&SendStreamKeySetUpdate, m_pNetwork.get());
    m_pPlayerPool->SetStreamer(m_pStreamer);
    AttachToStreamer(m_pPickupPool, m_pStreamer);
    AttachToStreamer(m_pObjectPool, m_pStreamer);
    AttachToStreamer(m_pCheckpointPool, m_pStreamer);
    AttachToStreamer(m_pSpherePool, m_pStreamer);
}

// ---------------------------------------------------------------------------
// Frame

void CServer::ProcessNetwork(float /*elapsed*/) {
    // The elapsed time is unused here, as in several steps below; it is a parameter because the
    // rows of the frame table share one signature.
    m_pNetwork->Process();
}

void CServer::ProcessPlayers(float /*elapsed*/) {
    m_pPlayerPool->Process();
}

void CServer::ProcessVehicles(float /*elapsed*/) {
    m_pVehiclePool->Process();
}

void CServer::ProcessPickups(float /*elapsed*/) {
    m_pPickupPool->Process();
}

// Of the four pools made by NewEntityPool, the pickups and the objects have a frame step;
// checkpoints and spheres have no row in GetFrameSteps.
void CServer::ProcessObjects(float /*elapsed*/) {
    m_pObjectPool->Process();
}

void CServer::ProcessStreamer(float /*elapsed*/) {
    // The streamer is driven by the server's tick time, not by the elapsed time. It reports which
    // of its two parts ran, and the time of a part that did not run is not added to the profile.
    StreamStepTimes times = m_pStreamer->Step(m_nTick);
    if (times.bPlayerStep) {
        AddProfileTime(PROFILE_STREAMING, times.nPlayerMicroseconds);
    }
    if (times.bVehicleStep) {
        AddProfileTime(PROFILE_VEHICLE_PROXIMITY, times.nVehicleMicroseconds);
    }
}

void CServer::ProcessClock(float /*elapsed*/) {
    // Broadcasts only when the clock has advanced and the last broadcast is long enough ago, so
    // this step may well send nothing.
    UpdateClock();
}

// Changes made during the plugins' frame event go out in the next frame.
void CServer::ProcessKeyBindChanges(float /*elapsed*/) {
    m_pKeyBindTable->BroadcastChanges();
}

void CServer::ProcessPluginFrame(float elapsed) {
    // Tested in each frame, since the server may run without a host. Here the elapsed time is
    // used: it goes on to the plugins.
    if (m_pPlugins != nullptr) {
        m_pPlugins->OnServerFrame(elapsed);
    }
}

// ---------------------------------------------------------------------------
// Welcome

void CServer::SendInitialFlags(CPlayer* player) {
    // The server's stored default is turned into a bool: any value but 0 counts as set.
    player->SendInitialFlags(m_bDefaultPlayerFlag0100 != 0);
}

void CServer::SendStreamKeys(CPlayer* player) {
    // Without a streamer there are no keys to send, and the rest of the welcome goes on.
    if (m_pStreamer != nullptr) {
        m_pStreamer->SendKeySetTo(player);
    }
}

void CServer::SendOtherPlayersInfo(CPlayer* player) {
    m_pPlayerPool->SendAllInfoTo(player);
}

void CServer::SendWeaponRules(CPlayer* player) {
    // Addressed by the player's id, not by the object: CWeaponRules is built with the network
    // alone and has no way to the players.
    m_pWeaponRules->SendTo(player->GetId());
}

void CServer::SendVehicleModelRules(CPlayer* player) {
    // The model rules live in the vehicle pool, so this works with no vehicle created.
    m_pVehiclePool->SendModelRulesTo(player->GetId());
}

void CServer::SendMapMarkers(CPlayer* player) {
    m_pMapMarkerTable->SendAllTo(player);
}

void CServer::SendKeyBinds(CPlayer* player) {
    m_pKeyBindTable->SendAllTo(player);
}

void CServer::SendChannelEntries(CPlayer* player) {
    m_pChannelTable->SendAllTo(player);
}

// Comes after the rows that bring the new player up to date, and just before the announcement, so
// the others have the player's data when they read the name.
void CServer::SendPlayerToOthers(CPlayer* player) {
    player->SendInfoToOthers();
}

// ---------------------------------------------------------------------------
// Shutdown

void CServer::DeleteAllVehicles() {
    // Deletes the vehicles but keeps the pool, which players still to be deleted may ask for a
    // vehicle.
    m_pVehiclePool->DeleteAll();
}

void CServer::DeleteVehiclePool() {
    // By now both the vehicles and the players are gone, so no player is left to look a vehicle
    // up. The pointer is cleared for ServerGetVehicle, which tests it.
    delete m_pVehiclePool;
    m_pVehiclePool = nullptr;
}

// This and the next three rows run while the streamer still exists, as DeleteEntityPool needs it
// to take the pool's hooks out.
void CServer::DeletePickupPool() {
    DeleteEntityPool(&m_pPickupPool, m_pStreamer);
}

void CServer::DeleteObjectPool() {
    DeleteEntityPool(&m_pObjectPool, m_pStreamer);
}

void CServer::DeleteCheckpointPool() {
    DeleteEntityPool(&m_pCheckpointPool, m_pStreamer);
}

void CServer::DeleteSpherePool() {
    DeleteEntityPool(&m_pSpherePool, m_pStreamer);
}

void CServer::DeleteAllPlayers() {
    // The players go while their pool, the vehicle pool and the streamer still stand, since their
    // deletion walks the stream lists.
    m_pPlayerPool->DeleteAll();
}

void CServer::DeletePlayerPool() {
    // Cleared before the delete, because the display tables outlive the pool and hold these hooks:
    // from here on they find no players instead of a deleted pool.
    m_DisplayHooks.pPlayers = nullptr;
    delete m_pPlayerPool;
    m_pPlayerPool = nullptr;
}

void CServer::DeleteStreamer() {
    delete m_pStreamer;
    m_pStreamer = nullptr;
}

void CServer::DeleteChannelTable() {
    DeleteAndClear(&m_pChannelTable);
}

void CServer::DeleteScreenTextTable() {
    // Reset by hand, here and in the rows below, so that the order of the shutdown list decides
    // when each object goes, not the order of the server's members.
    m_pScreenTextTable.reset();
}

void CServer::DeleteScreenImageTable() {
    m_pScreenImageTable.reset();
}

void CServer::DeleteMapMarkerTable() {
    m_pMapMarkerTable.reset();
}

void CServer::DeleteKeyBindTable() {
    m_pKeyBindTable.reset();
}

void CServer::DeleteNetwork() {
    // The pools, the streamer and the weapon rules were given plain pointers to the network, so
    // all of them must be deleted before this row.
    m_pNetwork.reset();
}

void CServer::DeleteWeapons() {
    // The player pool, which held a plain pointer to the custom weapons, is already gone at this
    // point.
    m_pWeaponRules.reset();
    m_pCustomWeapons.reset();
}

void CServer::DeleteStore() {
    m_pStore.reset();
}

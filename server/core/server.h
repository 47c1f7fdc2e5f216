// The one server object: its settings, the per-connection join bookkeeping
// and the world state as members of their own, the player classes, the
// profiling totals, and the pools, streamer and channel table it owns for the
// whole run.
#pragma once

#include <cstdint>
#include <memory>

#include "base/line_limiter.h"
#include "base/vector.h"
#include "server/core/ban_list.h"
#include "server/core/join_table.h"
#include "server/core/server_settings.h"
#include "server/core/server_subsystems.h"
#include "server/core/world_settings.h"
#include "server/core/world_state.h"
#include "server/entities/display_hooks.h"
#include "server/entities/entity_pool_state.h"
#include "server/net/admin_login_guard.h"
#include "server/players/player_class_table.h"
#include "server/players/player_pool.h"

class CStreamer;
class CNetwork;
class COutgoingMessage;
class CPlayerPool;
class CVehicle;
class CVehiclePool;
class CObjectPool;
class CPickupPool;
class CCheckpointPool;
class CSpherePool;
class CChannelTable;
class CKeyBindTable;
class CMapMarkerTable;
class CScreenImageTable;
class CScreenTextTable;
class CCustomWeapons;
class CFrameLog;
class CPluginManager;
class CServerFileList;
class CWeaponRules;
class CPlayer;

constexpr int kMaxConnectionSlots = CJoinTable::kSlots;
constexpr int kProfileSectionCount = 10;
// Plugins see the first eight sections; the last two are always 0.
constexpr int kReportedProfileSections = 8;

constexpr uint32_t kPerformanceReportPeriodMs = 30000;

// Profiling sections.
enum ProfileSection : uint32_t {
    PROFILE_STREAMING = 0,
    PROFILE_VEHICLE_PROXIMITY = 1,
    PROFILE_PLAYERS = 2,
    PROFILE_VEHICLES = 3,
    PROFILE_PICKUPS = 4,
    PROFILE_OBJECTS = 5,
    PROFILE_PACKETS = 6,
    PROFILE_PLUGIN_FRAME = 7,
};

extern const char* const g_szProfileSectionNames[kProfileSectionCount];

class CServer {
public:
    // plugins: the host that main (or a test) made and keeps beyond the
    // server's life; null runs the server without plugins.
    CServer(CPluginManager* plugins, int argc, char** argv);
    ~CServer();
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    // One frame; called only by main.
    void Process();

    // Frame clock and timers.
    uint32_t GetTickTime() const { return m_nTick; }
    void RefreshTick();
    static uint64_t GetTimeUS();
    // Seconds since the previous call; 0 at the first.
    double GetFrameTime();
    void AddProfileTime(uint32_t section, uint64_t microseconds);
    // True once at least duration ms have passed since start.
    bool IsTimeElapsed(uint32_t start, uint32_t duration) const;

    uint8_t IsStarted() const { return m_bStarted; }
    void SetStarted(uint8_t started) { m_bStarted = started; }

    // Join bookkeeping of connection slots below the network's maximum of
    // incoming connections; other slots read as 0 and are never written.
    uint8_t GetJoinState(int slot) const;
    void SetJoinState(int slot, uint8_t state);
    uint32_t GetJoinDeadline(int slot) const;
    void SetJoinDeadline(int slot, uint32_t deadline);

    // Removes the player of the slot (with a kick notice unless silent),
    // closes the slot's connection and clears its join state.
    void KickPlayer(int slot, bool silent);

    // The ban list (ban_list.h) over the network's ban list.
    CBanList GetBanList() const { return CBanList(m_pNetwork.get()); }
    void BanIP(const char* ip) { GetBanList().Ban(ip); }
    void UnbanIP(const char* ip) { GetBanList().Unban(ip); }
    bool IsIPBanned(const char* ip) const { return GetBanList().IsBanned(ip); }
    // Bans the address of the slot's player and removes it, closes the
    // slot's connection and clears its join state.
    void BanPlayer(int slot);

    CPluginManager* GetPlugins() const { return m_pPlugins; }
    // The one network object, from the constructor's first step to the
    // last shutdown row but the store's.
    CNetwork* GetNetwork() const { return m_pNetwork.get(); }
    CStreamer* GetStreamer() const { return m_pStreamer; }
    CPlayerPool* GetPlayerPool() const { return m_pPlayerPool; }
    CVehiclePool* GetVehiclePool() const { return m_pVehiclePool; }
    CObjectPool* GetObjectPool() const { return m_pObjectPool; }
    CPickupPool* GetPickupPool() const { return m_pPickupPool; }
    CCheckpointPool* GetCheckpointPool() const { return m_pCheckpointPool; }
    CSpherePool* GetSpherePool() const { return m_pSpherePool; }
    CChannelTable* GetChannelTable() const { return m_pChannelTable; }
    CKeyBindTable* GetKeyBindTable() const { return m_pKeyBindTable.get(); }
    CMapMarkerTable* GetMapMarkerTable() const { return m_pMapMarkerTable.get(); }
    CScreenImageTable* GetScreenImageTable() const { return m_pScreenImageTable.get(); }
    CScreenTextTable* GetScreenTextTable() const { return m_pScreenTextTable.get(); }
    // The content store over "./store"; null before its row and after.
    const CServerFileList* GetStore() const { return m_pStore.get(); }
    CWeaponRules* GetWeaponRules() const { return m_pWeaponRules.get(); }

    // Settings: the command line, "server.cfg" and the name suffix.
    const CServerSettings& GetSettings() const { return m_Settings; }
    void ParseCommandLine(int argc, char** argv) { m_Settings.ParseCommandLine(argc, argv); }
    void LoadConfig(const char* fileName) { m_Settings.LoadConfig(fileName); }
    void ParseConfigLine(const char* line) { m_Settings.ParseConfigLine(line); }
    void ApplyAppendName() { m_Settings.ApplyAppendName(); }

    // Text getters copy into the caller's buffer (nothing when buf is null or
    // size <= 0) and always terminate.
    void GetServerName(char* buf, int size) const { m_Settings.GetServerName(buf, size); }
    void GetPassword(char* buf, int size) const { m_Settings.GetPassword(buf, size); }
    void GetGameMode(char* buf, int size) const { m_Settings.GetGameMode(buf, size); }
    void GetMapName(char* buf, int size) const { m_Settings.GetMapName(buf, size); }
    void GetAdminPassword(char* buf, int size) const { m_Settings.GetAdminPassword(buf, size); }
    // The failure counts of admin logins, by connection and address.
    CAdminLoginGuard* GetAdminLoginGuard() { return &m_AdminLoginGuard; }
    // Bounds the lines that each client's messages cause.
    CLineLimiter* GetLineLimiter() { return &m_LineLimiter; }
    void GetBindHost(char* buf, int size) const { m_Settings.GetBindHost(buf, size); }
    const char* GetVersion() const { return m_Settings.m_szVersion; }
    int32_t GetPort() const { return m_Settings.m_nPort; }
    int32_t GetMaxPlayers() const { return m_Settings.m_nMaxPlayers; }
    bool HasPassword() const { return m_Settings.m_szPassword[0] != '\0'; }
    uint8_t IsAnticheatOff() const { return m_Settings.m_bAnticheatOff; }

    // The name goes to every connection; the password and the maximum to the
    // network.
    void SetServerName(const char* text);
    void SetPassword(const char* text);
    void SetGameMode(const char* text) { m_Settings.SetGameMode(text); }
    void SetMaxPlayers(int n);
    void SetMapName(const char* text) { m_Settings.SetMapName(text); }
    void SetVersion(const char* text) { m_Settings.SetVersion(text); }
    void SetAdminPassword(const char* text) { m_Settings.SetAdminPassword(text); }

    // Announcements. The CPlayer forms are defined beside CPlayer: they read
    // the player's name, slot and colour and call the forms that follow.
    void SendDeathMessage(CPlayer* victim, CPlayer* killer, int32_t reason, int32_t bodyPart);
    void SendConnectMessage(CPlayer* player);
    void SendDisconnectMessage(CPlayer* player, uint8_t reason);
    // killerName null: a death without a killer.
    void AnnounceDeath(const char* victimName, uint32_t victimColour, const char* killerName,
                       uint32_t killerColour, int32_t reason, int32_t bodyPart);
    void AnnounceConnect(const char* name, int32_t playerId);
    void AnnounceDisconnect(const char* name, int32_t playerId, uint8_t reason);
    uint8_t GetDeathMessagesEnabled() const { return m_Settings.m_bDeathMessages; }
    void SetDeathMessagesEnabled(uint8_t on) { m_Settings.m_bDeathMessages = on; }
    uint8_t GetConnectMessagesEnabled() const { return m_Settings.m_bConnectMessages; }
    void SetConnectMessagesEnabled(uint8_t on) { m_Settings.m_bConnectMessages = on; }

    // The world state: what every player is sent of the world.
    const CWorldState& GetWorldState() const { return m_World; }

    // The player classes and the spawn screen (the table is read by the
    // players through their server hooks), and the initial value of option
    // bit 0x0100 of every player created afterwards.
    int32_t AddPlayerClass(const PlayerClass* record) { return m_Classes.AddPlayerClass(record); }
    const PlayerClass* GetPlayerClass(int32_t index) const {
        return m_Classes.GetPlayerClass(index);
    }
    int32_t GetClassCount() const { return m_Classes.GetClassCount(); }
    uint8_t GetClassesEnabled() const { return m_Classes.GetClassesEnabled(); }
    void SetClassesEnabled(uint8_t on) { m_Classes.SetClassesEnabled(on); }
    void SetSpawnPlayerPosition(float x, float y, float z) {
        m_Classes.SetSpawnPlayerPosition(x, y, z);
    }
    void SetSpawnCameraPosition(float x, float y, float z) {
        m_Classes.SetSpawnCameraPosition(x, y, z);
    }
    void SetSpawnCameraLookAt(float x, float y, float z) {
        m_Classes.SetSpawnCameraLookAt(x, y, z);
    }
    CPlayerClassTable* GetClassTable() { return &m_Classes; }
    uint8_t GetDefaultPlayerFlag0100() const { return m_bDefaultPlayerFlag0100; }
    void SetDefaultPlayerFlag0100(uint8_t value) { m_bDefaultPlayerFlag0100 = value; }

    // World settings (message 170): sixteen flags, four floats and a byte.
    bool TestWorldFlag(uint32_t mask) const { return m_World.TestWorldFlag(mask); }
    // Sends the block to all only when the bit changes.
    void SetWorldFlag(uint32_t mask, uint8_t on);
    bool GetWorldFlag0001() const { return TestWorldFlag(0x0001); }
    void SetWorldFlag0001(uint8_t on) { SetWorldFlag(0x0001, on); }
    bool GetWorldFlag0002() const { return TestWorldFlag(0x0002); }
    void SetWorldFlag0002(uint8_t on) { SetWorldFlag(0x0002, on); }
    bool GetWorldFlag0004() const { return TestWorldFlag(0x0004); }
    void SetWorldFlag0004(uint8_t on) { SetWorldFlag(0x0004, on); }
    bool GetWorldFlag0008() const { return TestWorldFlag(0x0008); }
    void SetWorldFlag0008(uint8_t on) { SetWorldFlag(0x0008, on); }
    bool GetWorldFlag0010() const { return TestWorldFlag(0x0010); }
    void SetWorldFlag0010(uint8_t on) { SetWorldFlag(0x0010, on); }
    bool GetWorldFlag0020() const { return TestWorldFlag(0x0020); }
    void SetWorldFlag0020(uint8_t on) { SetWorldFlag(0x0020, on); }
    bool GetWorldFlag0040() const { return TestWorldFlag(0x0040); }
    void SetWorldFlag0040(uint8_t on) { SetWorldFlag(0x0040, on); }
    bool GetWorldFlag0080() const { return TestWorldFlag(0x0080); }
    void SetWorldFlag0080(uint8_t on) { SetWorldFlag(0x0080, on); }
    bool GetWorldFlag0100() const { return TestWorldFlag(0x0100); }
    void SetWorldFlag0100(uint8_t on) { SetWorldFlag(0x0100, on); }
    bool GetWorldFlag0200() const { return TestWorldFlag(0x0200); }
    void SetWorldFlag0200(uint8_t on) { SetWorldFlag(0x0200, on); }
    bool GetWorldFlag0400() const { return TestWorldFlag(0x0400); }
    void SetWorldFlag0400(uint8_t on) { SetWorldFlag(0x0400, on); }
    bool GetWorldFlag0800() const { return TestWorldFlag(0x0800); }
    void SetWorldFlag0800(uint8_t on) { SetWorldFlag(0x0800, on); }
    bool GetWorldFlag1000() const { return TestWorldFlag(0x1000); }
    void SetWorldFlag1000(uint8_t on) { SetWorldFlag(0x1000, on); }
    bool GetWorldFlag2000() const { return TestWorldFlag(0x2000); }
    void SetWorldFlag2000(uint8_t on) { SetWorldFlag(0x2000, on); }
    bool GetWorldFlag4000() const { return TestWorldFlag(0x4000); }
    void SetWorldFlag4000(uint8_t on) { SetWorldFlag(0x4000, on); }
    bool GetWorldFlag8000() const { return TestWorldFlag(0x8000); }
    void SetWorldFlag8000(uint8_t on) { SetWorldFlag(0x8000, on); }
    float GetWorldFloat0() const { return m_World.m_WorldSettings.m_fWorldFloat0; }
    float GetWorldFloat1() const { return m_World.m_WorldSettings.m_fWorldFloat1; }
    float GetWorldFloat2() const { return m_World.m_WorldSettings.m_fWorldFloat2; }
    float GetWorldFloat3() const { return m_World.m_WorldSettings.m_fWorldFloat3; }
    uint8_t GetWorldSettingsByte() const { return m_World.m_WorldSettings.m_nWorldSettingsByte; }
    // Each stores and sends the block to all, changed or not.
    void SetWorldFloat0(float value);
    void SetWorldFloat1(float value);
    void SetWorldFloat2(float value);
    void SetWorldFloat3(float value);
    void SetWorldSettingsByte(uint8_t value);
    // Null: every connection, joined or not.
    void SendWorldSettings(CPlayer* player);

    // The game clock (message 171).
    uint8_t GetHour() const { return m_World.m_Clock.m_nHour; }
    uint8_t GetMinute() const { return m_World.m_Clock.m_nMinute; }
    uint8_t GetClockByte0() const { return m_World.m_Clock.m_nClockByte0; }
    uint32_t GetTimeRate() const { return m_World.m_nTimeRate; }
    void SetHour(uint8_t hour);
    void SetMinute(uint8_t minute);
    void SetClockByte0(uint8_t value);
    void SetTimeRate(uint32_t ms);
    void UpdateClock();
    void SendClock(CPlayer* player);

    // The seven extra values (message 172), the world bounds of the welcome
    // and the vehicle respawn height.
    void GetExtraSettings(ExtraSettings* out) const;
    void SetExtraSettings(const ExtraSettings* in);
    void SendExtraSettings(CPlayer* player);
    const float* GetWorldBounds() const { return m_World.m_fBounds; }
    void SetWorldBounds(float maxX, float minX, float maxY, float minY);
    float GetVehicleRespawnHeight() const { return m_World.m_fVehicleRespawnHeight; }
    void SetVehicleRespawnHeight(float height) { m_World.m_fVehicleRespawnHeight = height; }

    // Everything a joining player is sent, in the welcome order of the
    // subsystem list; the player's constructor runs it.
    void WelcomePlayer(CPlayer* player);
    // An explosion at an offset from the vehicle, turned by its rotation:
    // the players near it that stream the vehicle get the offset and its
    // id, the others the world position.
    void CreateVehicleExplosion(CVehicle* vehicle, uint32_t type, float dx, float dy, float dz,
                                CPlayer* responsible);
    // Message 174 to a new player; marks it downloading when the store lists files.
    void SendWelcome(CPlayer* player);
    // Message 173 to every connection.
    void SendServerName();
    // Messages 202 and 203 to the player, or to every connection for null.
    void SendClientMessagePacket(CPlayer* player, uint32_t colour, const char* text);
    void SendGameMessagePacket(CPlayer* player, uint32_t type, const char* text);

    // An explosion (message 200) or a sound (201) for every player in the
    // player-grid cells around (x, y) who can see the world: within a square
    // of half-side 150 for explosions, 200 for sounds.
    void CreateExplosion(uint32_t world, uint32_t type, float x, float y, float z,
                         CPlayer* responsible, uint8_t flag);
    void PlaySound(uint32_t world, uint32_t sound, float x, float y, float z);

    // Fields, in their order. Other parts of the server read several of them
    // directly, as plain data.
    uint8_t m_bStarted = 0;
    CPluginManager* m_pPlugins;
    std::unique_ptr<CNetwork> m_pNetwork;
    CStreamer* m_pStreamer = nullptr;
    CPlayerPool* m_pPlayerPool = nullptr;
    CVehiclePool* m_pVehiclePool = nullptr;
    CObjectPool* m_pObjectPool = nullptr;
    CPickupPool* m_pPickupPool = nullptr;
    CCheckpointPool* m_pCheckpointPool = nullptr;
    CSpherePool* m_pSpherePool = nullptr;
    CChannelTable* m_pChannelTable = nullptr;
    std::unique_ptr<CKeyBindTable> m_pKeyBindTable;
    std::unique_ptr<CMapMarkerTable> m_pMapMarkerTable;
    std::unique_ptr<CScreenImageTable> m_pScreenImageTable;
    std::unique_ptr<CScreenTextTable> m_pScreenTextTable;
    CJoinTable m_JoinTable;
    CAdminLoginGuard m_AdminLoginGuard;
    CLineLimiter m_LineLimiter;
    CPlayerClassTable m_Classes;
    // What the display tables reach the players through, and what the
    // players and entities reach this object through.
    DisplayHooks m_DisplayHooks;
    PlayerServerHooks m_PlayerServerHooks;
    EntityServerHooks m_EntityServerHooks;
    uint8_t m_bDefaultPlayerFlag0100 = 0;
    uint64_t m_aProfileTotals[kProfileSectionCount] = {};
    // The performance counter's rate and its reading at the last frame.
    uint64_t m_nFrameFrequency = 0;
    uint64_t m_nFramePrevious = 0;
    std::unique_ptr<CServerFileList> m_pStore;
    std::unique_ptr<CCustomWeapons> m_pCustomWeapons;
    std::unique_ptr<CWeaponRules> m_pWeaponRules;
    // Each frame's section times, only when a load run asks for them.
    std::unique_ptr<CFrameLog> m_pFrameLog;
    uint32_t m_nReportWindowStart = 0;
    uint32_t m_nTick = 0;

private:
    friend ServerPhase<ServerStep> GetConstructionSteps();
    friend ServerPhase<ServerFrameStep> GetFrameSteps();
    friend ServerPhase<ServerWelcomeStep> GetWelcomeSteps();
    friend ServerPhase<ServerStep> GetShutdownSteps();

    void FillHookTables();

    // Construction rows.
    void LoadPlugins();
    void CreateStore();
    void CreateWeapons();
    void StartNetwork();
    void LoadBans();
    void RegisterHandlers();
    void CreatePlayerPool();
    void CreateVehiclePool();
    void CreatePickupPool();
    void CreateObjectPool();
    void CreateCheckpointPool();
    void CreateSpherePool();
    void PrintStartedBanner();
    void ResetProfiling();
    void CreateStreamer();
    void CreateKeyBindTable();
    void CreateMapMarkerTable();
    void CreateScreenImageTable();
    void CreateScreenTextTable();
    void CreateChannelTable();

    // Frame rows.
    void ProcessNetwork(float elapsed);
    void ProcessPerformanceReport(float elapsed);
    void ProcessJoinSweep(float elapsed);
    void ProcessPlayers(float elapsed);
    void ProcessPickups(float elapsed);
    void ProcessObjects(float elapsed);
    void ProcessVehicles(float elapsed);
    void ProcessStreamer(float elapsed);
    void ProcessClock(float elapsed);
    void ProcessKeyBindChanges(float elapsed);
    void ProcessPluginFrame(float elapsed);

    // Welcome rows beside the public senders.
    void SendInitialFlags(CPlayer* player);
    void SendStreamKeys(CPlayer* player);
    void SendOtherPlayersInfo(CPlayer* player);
    void SendWeaponRules(CPlayer* player);
    void SendVehicleModelRules(CPlayer* player);
    void SendMapMarkers(CPlayer* player);
    void SendKeyBinds(CPlayer* player);
    void SendChannelEntries(CPlayer* player);
    void SendPlayerToOthers(CPlayer* player);

    // Shutdown rows.
    void PrintShutdownBanner();
    void DeletePickupPool();
    void DeleteObjectPool();
    void DeleteCheckpointPool();
    void DeleteSpherePool();
    void DeleteAllVehicles();
    void DeleteAllPlayers();
    void DeleteVehiclePool();
    void DeletePlayerPool();
    void DeleteStreamer();
    void DeleteChannelTable();
    void DeleteScreenTextTable();
    void DeleteScreenImageTable();
    void DeleteMapMarkerTable();
    void DeleteKeyBindTable();
    void DeleteWeapons();
    void DeleteNetwork();
    void DeleteStore();

    // To the player's slot, or to every connection (joined or not) for null.
    void SendWorldMessage(CPlayer* player, const COutgoingMessage& message);

    // Highest connection slot + 1 that the join bookkeeping accepts.
    int GetConnectionSlotLimit() const;

    // Read through GetSettings and GetWorldState; changed only through the
    // operations above, so that a change reaches the network and the players.
    CServerSettings m_Settings;
    CWorldState m_World;
};

// One joined player: its identity, the game state the server keeps of it, and
// its links into the player pool and the streamer's player grid. Its
// constructor sends the new player the whole state of the server and tells
// the others; its destructor takes it out of every stream and list and tells
// the others and the plugins.
#pragma once

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"
#include "server/entities/pickup_effect.h"
#include "server/net/network.h"
#include "server/net/server_messages.h"
#include "server/players/hit_records.h"
#include "server/players/player_pool.h"
#include "server/players/player_weapons.h"
#include "server/players/relay_budget.h"
#include "server/players/speed_history.h"
#include "server/players/sync_sequence.h"
#include "server/players/vehicle_entry.h"
#include "server/plugins/event_entity.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"
#include "server/streaming/sector_grid.h"

class COutgoingMessage;
class CPlayerPool;
class CStreamer;
class CVehicle;
struct DriverSyncRecord;
struct PassengerSyncRecord;
struct VehicleSyncRecord;
struct AimSyncRecord;
struct OnFootSyncRecord;
struct PlayerClass;
class CPlayerClassTable;
class CPluginManager;

// PlayerState values.
constexpr uint8_t PLAYER_STATE_ON_FOOT = 1;
constexpr uint8_t PLAYER_STATE_AIMING = 2;
constexpr uint8_t PLAYER_STATE_DRIVER = 3;
constexpr uint8_t PLAYER_STATE_PASSENGER = 4;
constexpr uint8_t PLAYER_STATE_NOT_SPAWNED = 8;

// Disconnect reasons, as the plugins and the disconnect line report them.
constexpr uint8_t DISCONNECT_TIMEOUT = 0;
constexpr uint8_t DISCONNECT_QUIT = 1;
constexpr uint8_t DISCONNECT_KICKED = 2;

// Which record the next per-frame pass relays (m_nPendingSync).
constexpr uint8_t PENDING_SYNC_NONE = 0;
constexpr uint8_t PENDING_SYNC_ON_FOOT = 1;
constexpr uint8_t PENDING_SYNC_AIM = 2;
constexpr uint8_t PENDING_SYNC_DRIVER = 3;
constexpr uint8_t PENDING_SYNC_PASSENGER = 4;

constexpr uint8_t PENDING_ACTION_NONE = 0;
constexpr uint8_t PENDING_ACTION_KICK = 1;

constexpr uint8_t NO_SPECTATE_TARGET = 255;
// The killer byte of a death without a killer.
constexpr uint8_t NO_KILLER = 255;

// The results of an entry request: 0 granted, 1 to 70 refusals that the
// client is told of, 80 for a player marked for deletion (nothing sent).
constexpr uint8_t ENTRY_GRANTED = 0;
constexpr uint8_t ENTRY_REFUSED_BY_PLUGIN = 70;
constexpr uint8_t ENTRY_PLAYER_MARKED = 80;

constexpr uint16_t INITIAL_PLAYER_FLAGS = 0x1063;
// The high bits of the flag word that viewers see.
constexpr uint16_t VIEWER_FLAG_MASK = 0xFC00;

// Buffer sizes: a name of 2 to 23 characters; unique ids of up to 41
// characters, as the join request reads them.
constexpr uint32_t kPlayerNameSize = 25;
constexpr uint32_t kMaxPlayerNameLength = 23;
constexpr uint32_t kUniqueIdSize = 42;

// The object a standing field names: 1001 to 4000 name the objects 0 to
// 2999; 0 names nothing and 1 to 1000 a vehicle, which answer -1, as does
// anything above 4000.
inline int32_t StandingObjectOf(uint16_t standingOn) {
    return standingOn >= 1001 && standingOn <= 4000 ? standingOn - 1001 : -1;
}

class CPlayer : public IRefCounter {
public:
    // Only the pool constructs players, in the slot of their connection and
    // with the key it formed for the slot.
    CPlayer(CPlayerPoolBase& pool, int32_t slot, uint32_t key, const char* name,
            const char* uniqueId1, const char* uniqueId2);
    ~CPlayer() override;

    uint8_t GetId() const { return m_nId; }
    uint32_t GetKey() const { return m_nKey; }
    const char* GetName() const { return m_szName; }
    const char* GetUniqueId1() const { return m_szUniqueId1; }
    const char* GetUniqueId2() const { return m_szUniqueId2; }
    uint32_t GetColour() const { return m_nColour; }
    uint8_t GetState() const { return m_nState; }
    bool IsSpawned() const { return m_bSpawned != 0; }
    bool IsAway() const { return m_bAway != 0; }
    bool IsAdmin() const { return m_bAdmin == 1; }
    bool HasClientFlag() const { return m_bClientFlag != 0; }
    bool IsCameraSet() const { return m_bCameraSet != 0; }
    uint8_t GetHealth() const { return m_nHealth; }
    uint8_t GetArmour() const { return m_nArmour; }
    uint8_t GetAlpha() const { return m_nAlpha; }
    int32_t GetMoney() const { return m_nMoney; }
    int32_t GetScore() const { return m_nScore; }
    uint8_t GetLevel() const { return m_nLevel; }
    uint8_t GetClassByte0() const { return m_nClassByte0; }
    uint8_t GetClassByte1() const { return m_nClassByte1; }
    uint8_t GetClassIndex() const { return m_nClassIndex; }
    uint8_t GetWeapon() const { return m_Weapons.GetWeapon(); }
    uint16_t GetAmmo() const { return m_Weapons.GetAmmo(); }
    uint8_t GetWeaponSlot() const { return m_Weapons.GetSlot(); }
    // 0 for a slot outside 0 to 9.
    uint8_t GetWeaponAtSlot(int32_t slot) const { return m_Weapons.GetWeaponAtSlot(slot); }
    uint16_t GetAmmoAtSlot(int32_t slot) const { return m_Weapons.GetAmmoAtSlot(slot); }
    float GetHeading() const { return m_fHeading; }
    double GetClientStat() const { return m_dClientStat; }
    uint8_t GetStatusBits() const { return m_nStatusBits; }
    uint8_t GetAction() const { return m_nAction; }
    uint16_t GetKeys() const { return m_nKeys; }
    // The record kind the next pass relays (PENDING_SYNC_...).
    uint8_t GetPendingSync() const { return m_nPendingSync; }
    bool IsStandingOn(uint16_t value) const { return m_nStandingOn == value; }
    const CVector& GetStandOffset() const { return m_vStandOffset; }
    const CVector& GetAimDirection() const { return m_vAimDirection; }
    const CVector& GetAimPoint() const { return m_vAimPoint; }
    uint16_t GetWorld() const { return m_nWorld; }
    uint16_t GetSecondaryWorld() const { return m_nSecondaryWorld; }
    uint32_t GetPrivateWorld() const { return m_nId + 10000u; }
    const CVector* GetPosition() const { return &m_vPosition; }
    CVector GetPositionCopy() const { return m_vPosition; }
    const CVector* GetSpeed() const { return &m_vSpeed; }
    CVector GetAverageSpeed() const { return m_SpeedHistory.GetAverage(); }
    uint8_t GetVehicleState() const { return m_Entry.GetState(); }
    uint16_t GetVehicleId() const { return m_Entry.GetVehicleId(); }
    uint16_t GetSeatedVehicleId() const { return m_Entry.GetSeatedVehicleId(); }
    // The object the player stands on, -1 for none (it may stand on a
    // vehicle or on nothing).
    int32_t GetStandingObject() const { return StandingObjectOf(m_nStandingOn); }
    uint8_t GetPassengerSeat() const { return m_Entry.GetPassengerSeat(); }
    bool IsEntryGranted() const { return m_Entry.IsGranted(); }
    uint8_t GetSpectateTarget() const { return m_nSpectateTarget; }
    uint16_t GetFlags() const { return m_nFlags; }
    uint8_t GetExtraFlags() const { return m_nExtraFlags; }
    uint8_t IsDownloading() const { return m_nDownloading; }
    void SetDownloading(uint8_t on) { m_nDownloading = on; }
    uint8_t GetPendingAction() const { return m_nPendingAction; }
    void SetPendingAction(uint8_t action) { m_nPendingAction = action; }
    uint8_t GetDisconnectReason() const { return m_nDisconnectReason; }
    void SetDisconnectReason(uint8_t reason) { m_nDisconnectReason = reason; }
    void SetEntryGranted(uint8_t granted) { m_Entry.SetGranted(granted != 0); }
    void SetSpectateTarget(uint8_t target) { m_nSpectateTarget = target; }
    void SetAdmin(bool on) { m_bAdmin = on ? 1 : 0; }
    // The client's stat is kept as the 64-bit pattern it arrived as.
    void SetClientStat(uint64_t bits);
    SectorLink* GetGridLink() { return &m_GridLink; }
    PoolListLink<CPlayer>* GetPoolLink() { return m_PoolEntry.GetLink(); }

    // The connection's IPv4 address as "%d.%d.%d.%d", cut to size - 1.
    void GetIPString(char* buffer, int32_t size) const;

    // True for world 0, the own and the secondary world, and the private world.
    bool CanSeeWorld(int32_t world) const;
    // Raises the state-change event on every call, then stores the state.
    void SetState(uint8_t state);

    bool TestFlag(uint16_t mask) const { return (m_nFlags & mask) != 0; }
    // Sends the flags only when the word changes.
    void SetFlag(uint16_t mask, bool on);
    void SendFlags(bool toViewers);
    // Null or an unfit target stops spectating.
    void Spectate(CPlayer* target);
    void SendKickNotice(uint8_t value);

    // Renames the player when the cleaned name is valid and free.
    bool SetName(const char* name);

    // Setters. Each stores the value and, when asked or always, sends the
    // change to the players concerned; none acts on a player marked for
    // deletion.
    void SetHealth(uint8_t health, bool send);
    void SetArmour(uint8_t armour, bool send);
    void SetMoney(int32_t money, bool send);
    // Adds to the money, held at the 32-bit limits, and sends the sum.
    void GiveMoney(int32_t amount);
    void SetScore(int32_t score, bool send);
    // With send: the streaming is refreshed, a vehicle left, the position
    // sent and the player put back on foot.
    void SetPosition(float x, float y, float z, bool send);
    void SetPositionVector(const CVector* position, bool send);
    void SetSpeed(float x, float y, float z, bool send);
    void AddSpeed(float dx, float dy, float dz, bool send);
    void SetHeading(float heading, bool send);
    void SetLevel(uint8_t level);
    void ResetWeapons(bool send);
    // Slots 0 to 9 only.
    void SetWeaponSlot(int32_t slot);
    // Stores the weapon in its slot with ammunition held to 0..50000 and
    // sends it; a weapon without a slot or above 255 is neither stored nor
    // sent.
    void SetWeapon(int32_t weapon, int64_t ammo, bool flag);
    // Melee weapons hold one round; rounds add to the same weapon's.
    void GiveWeapon(int32_t weapon, int32_t ammo, bool flag);
    void SelectSlotZero();
    void SetColour(uint32_t colour, bool send);
    void SetAlpha(int32_t alpha, int32_t fadeMs);
    void SetClassByte1(uint8_t value, bool send);
    void SetClassByte0(uint8_t value, bool send);
    // The position is clamped to the world box, the point looked at is not.
    void SetCamera(CVector position, CVector lookAt);
    void RestoreCamera();
    void SetExtraFlags(uint8_t flags);
    // A world below 1 becomes 1, kept in 16 bits (where 0 becomes 1 too).
    void SetWorld(int32_t world);
    void SetSecondaryWorld(uint16_t world);
    // Unless marked: stored, clamped, and the grid link moved along.
    void StorePosition(float x, float y, float z);

    // These act also on a player marked for deletion.
    // Empties the weapon's slot when it holds the weapon; send tells the
    // client (not done when the client dropped it itself).
    void RemoveWeapon(int32_t weapon, bool send);
    // Raises the client-flag events when the flag changes.
    void SetClientFlag(bool on);
    // Message 256 to the player; false for a null address. The passwords
    // reach the player only, never the console or the log.
    bool SendRedirect(const char* address, uint16_t port, const char* nick,
                      const char* serverPassword, const char* userPassword);

    // Class selection, spawning and death.
    // direction +1 next, -1 previous, 0 the same class again.
    void RequestClass(int32_t direction);
    void RequestSpawn();
    // Grants a spawn (message 181) unless marked, downloading or spawned.
    void ForceSpawn();
    // The client's answer to a grant.
    void Spawn();
    // Only for a spawned player; a killer id that names no connected player
    // is reported as no killer.
    void OnDeath(uint8_t killerId, uint8_t reason, uint8_t bodyPart);
    // Back to class selection (message 182).
    void ForceUnspawn();
    void SetSpawned() { m_bSpawned = 1; }
    void ClearSpawned() { m_bSpawned = 0; }

    void SendInfoTo(CPlayer* recipient);
    void SendInfoToOthers();
    void SendStreamInTo(CPlayer* viewer);
    void SendStreamOutTo(CPlayer* viewer);

    // The streamer the player's pool streams it with; null before it exists.
    CStreamer* GetStreamer() const;
    // The plugin host the player's events go to; null for none.
    CPluginManager* GetPlugins() const;

    // The viewers of a player, as the network's viewers send walks them.
    static void ForEachViewer(const void* player, ViewerVisitor pfnVisit, void* pContext);

    // Sync intake and its checks (player_sync.cpp). The handler acknowledges
    // the message's sequence number first, then hands over the records.
    void AcknowledgeSequence(uint32_t sequence) { m_Sequence.Acknowledge(sequence); }
    // The number a health (0), armour (1) or weapon (2) message carries.
    uint32_t NextSequence(uint32_t kind);
    bool IsInStep(uint32_t kind) const;
    void ProcessOnFootSync(const OnFootSyncRecord* record, bool raiseUpdate);
    void ProcessAimSync(const OnFootSyncRecord* onFoot, const AimSyncRecord* aim);
    // Every kind of sync message marks the player active first.
    void MarkActive();
    void PushSpeedSample(CVector speed) { m_SpeedHistory.Push(speed); }
    // The weapon and ammunition of an on-foot or driver record, checked
    // against the slots; a weapon or rounds the server never granted kick.
    void CheckWeapons(uint8_t weapon, uint16_t ammo);

    // The per-frame work of one player, and what it relays (player_relay.cpp).
    void Process();
    void RelaySync();
    void SendFarPositions();
    // A shot report; relayed at most every 500 ms, for the weapons whose
    // shots others see.
    void RelayShot(uint8_t weapon, const CVector* from, const CVector* to);
    void Relay168(uint8_t a, uint8_t b);
    void Relay169(uint32_t a, uint8_t b, uint8_t c);
    // Relayed as message 164.
    void Relay172(uint8_t a, uint8_t b, uint8_t c);
    void SendPair167(uint8_t a, uint8_t b);
    // Whether one more client message of the kind may be passed on now; a
    // message past the budget is dropped whole, and the drop is logged as
    // the server's line limiter allows.
    bool TakeRelayBudget(RelayKind kind);

    // Chat, private messages and commands; each goes through the plugins
    // first. A null recipient gets the sender a notice.
    void SendChat(const char* text);
    void SendPrivateMessage(CPlayer* recipient, const char* text);
    void HandleCommand(const char* text);
    // Message 196 to this player: every player's score and ping, and for
    // an admin their addresses too.
    void SendScoreList();

    // Projectiles and their hits. A launch opens a hit record and is relayed
    // to the viewers and the player; a hit resolves a live record into an
    // explosion around it. Both ignore vectors that are not finite.
    void OpenHitRecord(uint8_t weapon, const CVector& origin, const CVector& vector,
                       const CQuaternion& block);
    void ResolveHit(uint16_t serial, const CVector& position, int32_t vehicleId);
    int32_t FindHitRecord(uint16_t serial) const;
    void ClearHitRecords() { m_HitRecords.Clear(); }
    // Messages 200 and 201 to this player; nothing while it is marked.
    void SendExplosion(uint8_t type, float x, float y, float z, CPlayer* responsible, uint8_t flag,
                       uint16_t vehicleId);
    void SendSound(uint16_t sound, float x, float y, float z);

    // What collecting an automatic pickup gives: a weapon, ammunition,
    // money, or health or armour raised towards 100, each sent to the player.
    void ApplyPickupEffect(const PickupEffect& effect, int32_t quantity);

    // Vehicle entry, seats and leaving (player_vehicle.cpp).
    uint8_t RequestEnterVehicle(uint16_t vehicleId, uint8_t entryCodeA, uint8_t entryCodeB,
                                uint8_t seatRole, bool serverInitiated);
    // Seat 0 driver, 1 to 3 passenger seats 0 to 2; the negated result of
    // the request it makes, 0 when it makes none.
    int32_t PutInVehicle(CVehicle* vehicle, int32_t seat, int32_t makeRoom, int32_t warp);
    // Gives up whatever seat or entry the player holds; raiseExit raises
    // the exit event of a seated player.
    void LeaveVehicle(bool raiseExit);
    // LeaveVehicle, then on foot (state 1, update event) zOffset above.
    void ResetToOnFoot(float zOffset);
    static uint32_t GetVehicleEntryTimeout(uint32_t model, uint32_t claim, bool driver,
                                           bool direct);
    bool ConfirmDriverSeat(CVehicle* vehicle);
    bool ConfirmPassengerSeat(CVehicle* vehicle, uint32_t seat);
    void SendEnterVehicle(CPlayer* recipient, uint16_t vehicleId, uint8_t entryCodeA,
                          uint8_t entryCodeB, uint8_t seatRole);
    uint32_t GetEntryDeadline() const { return m_Entry.GetDeadline(); }
    // The vehicle the player holds or is entering, or null.
    CVehicle* GetVehicle() const;
    // The vehicle the last on-foot record stood on; -1 for none.
    int32_t GetStandingVehicle() const;
    // The model of the vehicle the player sits in; 0 on foot.
    uint8_t GetSeatedModel() const;
    // A resolved hit on a vehicle: explodes at the vehicle only when it is
    // streamed in for this player.
    void ExplodeAtVehicle(uint16_t vehicleId, uint32_t type, float dx, float dy, float dz);

    // Driver and passenger intake and relay (player_vehicle_sync.cpp).
    void ProcessDriverSync(const DriverSyncRecord* driver, VehicleSyncRecord* vehicle);
    void ProcessPassengerSync(const PassengerSyncRecord* record);
    // The relay of a driver's or passenger's state to its viewers that have
    // the vehicle streamed in.
    void RelayVehicleSync();

    // The player's own steps of the welcome sequence: its first flag word
    // (message 193, twice when the server's default sets flag 0x0100).
    void SendInitialFlags(bool defaultFlag0100);

private:
    CPlayerPool* Pool() const { return m_PoolEntry.GetPool(); }
    // The pool's network, where every message of the player goes.
    CNetwork& Network() const { return *Pool()->GetNetwork(); }
    CVehicle* FindVehicle(uint16_t vehicleId) const;
    // The steps of an entry request (player_vehicle.cpp).
    // The request's steps after the vehicle held before was left.
    uint8_t RequestSeat(uint16_t vehicleId, uint8_t entryCodeA, uint8_t entryCodeB,
                        uint8_t seatRole, bool serverInitiated);
    struct EntryClaim;
    uint8_t ClaimSeat(CVehicle* vehicle, uint8_t entryCodeA, uint8_t entryCodeB, uint8_t seatRole,
                      bool serverInitiated, EntryClaim* claim) const;
    void TakeClaim(CVehicle* vehicle, const EntryClaim& claim);
    // False when the seat stays taken (makeRoom not 1) or the vehicle was
    // deleted while its driver left.
    bool MakeRoomInDriverSeat(CVehicle* vehicle, int32_t makeRoom);
    uint8_t GrantEntry(CVehicle* vehicle, uint8_t entryCodeA, uint8_t entryCodeB, uint8_t seatRole);
    void WriteEntryRequest(COutgoingMessage* message, uint16_t vehicleId, uint8_t entryCodeA,
                           uint8_t entryCodeB, uint8_t seatRole) const;
    void SendEnterVehicleReply(uint16_t vehicleId, uint8_t entryCodeA, uint8_t entryCodeB,
                               uint8_t seatRole, uint8_t code);
    bool HoldsEntryPoint(const CVehicle* vehicle) const;
    void ReleaseEntryPoint(CVehicle* vehicle);
    bool TakeSeatedState(CVehicle* vehicle);
    bool IsSeatedIn(const CVehicle* vehicle) const;
    void ReportBrokenSeat(const char* code) const;
    void ReleaseClaimAt(CVehicle* vehicle);
    void ReleaseSeatAt(CVehicle* vehicle);
    void FailSeat(float zOffset);
    void ProcessEntryDeadlines();
    bool TakeDriverKeys(uint16_t keys);
    CStreamer* Streamer() const { return GetStreamer(); }
    const PlayerServerHooks* Server() const { return Pool()->GetServerHooks(); }
    uint32_t Now() const;
    void ReleaseSpectators();
    void TakeStandingPosition(const CVector& reported, uint16_t standingOn);
    void TakeKeys(uint16_t keys);
    // Health and armour above what the server granted are not stored, and
    // kick the player unless the anticheat switch is off.
    void CheckGranted(uint32_t kind, uint8_t reported, uint8_t* stored, const char* line);
    void TakeAction(uint8_t action);
    void TakeStatusBits(uint8_t bits);
    void MarkForKick(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void RelayOnFoot(bool aiming);
    // The player's key and the values, to each viewer and, with toSelf,
    // then to the player (player_relay.cpp, its only user).
    template <class... T>
    void RelayWithKey(ServerMessage id, bool toSelf, T... values);
    void ProcessAway(uint32_t now);
    // The messages to the player itself, to every connection, and to the
    // player's viewers followed by the player.
    void SendToSelf(const COutgoingMessage& message) const;
    void SendToAll(const COutgoingMessage& message) const;
    void SendToViewersAndSelf(const COutgoingMessage& message) const;
    void RefreshStreaming();
    // The grid cell at the player's position, and out of any cell.
    void PlaceInGrid();
    void LeaveGrid();
    // The map markers go with the worlds the player sees.
    void WithdrawMapMarkers();
    void SendVisibleMapMarkers();
    // Class selection's steps. A server without classes gets the default
    // class at the first class request or spawn; answers the class count.
    CPlayerClassTable* ClassTable() const;
    int32_t EnsurePlayerClass() const;
    void ShowClass(const PlayerClass* record);
    void DressAsClass(const PlayerClass* record);
    void SendSelectionReply();
    void SendDied(uint8_t killerByte, uint8_t reason, uint8_t bodyPart);
    // What death and the return to class selection share once the state is 8.
    void LeaveWorld();
    void SendLeftToOthers();
    // The payload of message 152: key, colour, flag word and name.
    void WriteInfo(COutgoingMessage* message) const;

    CPoolEntry<CPlayer, CPlayerPool> m_PoolEntry;

    // Fields, in their order. Each concern's file reaches them; everyone
    // else goes through the operations above.
    uint8_t m_nId;
    uint32_t m_nKey;
    CSectorGrid* m_pGrid = nullptr;
    SectorLink m_GridLink;
    uint32_t m_nLastSyncTick = 0;
    CSyncSequence m_Sequence;
    uint32_t m_nLastShotRelayTick = 0;
    CHitRecords m_HitRecords;
    uint32_t m_nLastFarPositionsTick = 0;
    uint8_t m_nPendingSync = 0;
    uint8_t m_nState = PLAYER_STATE_NOT_SPAWNED;
    uint8_t m_bSpawned = 0;
    uint8_t m_bAway = 0;
    uint8_t m_bClientFlag = 0;
    uint8_t m_nSpectateTarget = NO_SPECTATE_TARGET;
    uint8_t m_nPendingAction = PENDING_ACTION_NONE;
    uint16_t m_nWorld = 1;
    uint16_t m_nSecondaryWorld = 0;
    uint16_t m_nKeys = 0;
    CVector m_vPosition;
    CVector m_vSpeed;
    float m_fHeading = 0.0f;
    CSpeedHistory m_SpeedHistory;
    uint8_t m_bCameraSet = 1;
    CVector m_vAimDirection;
    CVector m_vAimPoint;
    uint8_t m_nAlpha = 255;
    uint8_t m_nHealth = 100;
    uint8_t m_nArmour = 0;
    uint8_t m_nExtraFlags = 0;
    uint8_t m_nFootExtra = 0;
    uint8_t m_nStatusBits = 0;
    uint8_t m_nAction = 0;
    uint8_t m_nLevel = 0;
    CPlayerWeapons m_Weapons;
    uint8_t m_nClassByte1 = 0;
    uint8_t m_nClassByte0 = 0;
    uint8_t m_nClassIndex = 0;
    uint32_t m_nColour = 0xFFFFFFFF;
    int32_t m_nMoney = 0;
    int32_t m_nScore = 0;
    CVector m_vStandOffset;
    uint16_t m_nStandingOn = 0;
    uint8_t m_nDisconnectReason = 0;
    uint8_t m_bAdmin = 0;
    uint16_t m_nFlags = INITIAL_PLAYER_FLAGS;
    uint8_t m_bForceFarPositions = 0;
    uint8_t m_nDownloading = 0;
    char m_szName[kPlayerNameSize] = {};
    char m_szUniqueId1[kUniqueIdSize] = {};
    char m_szUniqueId2[kUniqueIdSize] = {};
    double m_dClientStat = 0.0;
    uint8_t m_bSpawnGranted = 0;
    CVehicleEntry m_Entry;
    CRelayBudget m_RelayBudget;
};

// The player as a plugin event names it; null names no player.
inline EventEntity EventOf(CPlayer* player) {
    return {player, player != nullptr ? player->GetId() : 0};
}

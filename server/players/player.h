// One joined player: its identity, the game state the server keeps of it, and
// its links into the player pool and the streamer's player grid. Its
// constructor sends the new player the whole state of the server and tells
// the others; its destructor takes it out of every stream and list and tells
// the others and the plugins.
#pragma once

#include <cstdint>

#include "base/vector.h"
#include "server/players/player_pool.h"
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

constexpr uint8_t PENDING_ACTION_NONE = 0;
constexpr uint8_t PENDING_ACTION_KICK = 1;

constexpr uint8_t NO_SPECTATE_TARGET = 255;
constexpr uint8_t NO_PASSENGER_SEAT = 255;
constexpr uint8_t NO_ENTRY_CLAIM = 255;
// The claim of an entry that needs no entry point.
constexpr uint8_t ENTRY_CLAIM_NO_POINT = 100;

// VehicleEntryState values.
constexpr uint8_t VEHICLE_ENTRY_NONE = 0;
constexpr uint8_t VEHICLE_ENTRY_ENTERING = 1;
constexpr uint8_t VEHICLE_ENTRY_SEATED = 3;

// Which record the next per-frame pass relays (m_nPendingSync).
constexpr uint8_t PENDING_SYNC_NONE = 0;
constexpr uint8_t PENDING_SYNC_ON_FOOT = 1;
constexpr uint8_t PENDING_SYNC_AIM = 2;
constexpr uint8_t PENDING_SYNC_DRIVER = 3;
constexpr uint8_t PENDING_SYNC_PASSENGER = 4;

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
    uint16_t GetWorld() const { return m_nWorld; }
    uint16_t GetSecondaryWorld() const { return m_nSecondaryWorld; }
    uint32_t GetPrivateWorld() const { return m_nId + 10000u; }
    const CVector* GetPosition() const { return &m_vPosition; }
    CVector GetPositionCopy() const { return m_vPosition; }
    CVector GetAverageSpeed() const { return m_vAverageSpeed; }
    uint16_t GetVehicleId() const { return m_nVehicleId; }
    uint8_t GetSpectateTarget() const { return m_nSpectateTarget; }
    uint16_t GetFlags() const { return m_nFlags; }
    uint8_t GetExtraFlags() const { return m_nExtraFlags; }
    uint8_t IsDownloading() const { return m_nDownloading; }
    void SetDownloading(uint8_t on) { m_nDownloading = on; }
    uint8_t GetPendingAction() const { return m_nPendingAction; }
    void SetPendingAction(uint8_t action) { m_nPendingAction = action; }
    uint8_t GetDisconnectReason() const { return m_nDisconnectReason; }
    void SetDisconnectReason(uint8_t reason) { m_nDisconnectReason = reason; }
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

    void SendInfoTo(CPlayer* recipient);
    void SendInfoToOthers();
    void SendStreamInTo(CPlayer* viewer);
    void SendStreamOutTo(CPlayer* viewer);

    // The streamer the player's pool streams it with; null before it exists.
    CStreamer* GetStreamer() const;

    // The per-frame work of one player.
    void Process();

    // Vehicle entry, seats and leaving (player_vehicle_entry.cpp).
    uint8_t RequestEnterVehicle(uint16_t vehicleId, uint8_t entryCodeA, uint8_t entryCodeB,
                                uint8_t seatRole, bool serverInitiated);
    // Seat 0 driver, 1 to 3 passenger seats 0 to 2; the negated result of
    // the request it makes, 0 when it makes none.
    int32_t PutInVehicle(CVehicle* vehicle, int32_t seat, int32_t makeRoom, int32_t warp);
    static uint32_t GetVehicleEntryTimeout(uint32_t model, uint32_t claim, bool driver,
                                           bool direct);
    bool ConfirmDriverSeat(CVehicle* vehicle);
    bool ConfirmPassengerSeat(CVehicle* vehicle, uint32_t seat);
    // Gives up whatever seat or entry the player holds; raiseExit raises
    // the exit event of a seated player.
    void LeaveVehicle(bool raiseExit);
    // LeaveVehicle, then on foot (state 1, update event) zOffset above.
    void ResetToOnFoot(float zOffset);
    void SendEnterVehicle(CPlayer* recipient, uint16_t vehicleId, uint8_t entryCodeA,
                          uint8_t entryCodeB, uint8_t seatRole);
    void SetEntryGranted(uint8_t granted) { m_bEntryGranted = granted; }
    bool IsEntryGranted() const { return m_bEntryGranted != 0; }
    uint8_t GetVehicleState() const { return m_nVehicleState; }
    uint8_t GetPassengerSeat() const { return m_nPassengerSeat; }
    uint16_t GetSeatedVehicleId() const { return m_nSeatedVehicleId; }
    // The vehicle of m_nVehicleId, or null.
    CVehicle* GetVehicle() const;
    // The vehicle the last on-foot record stood on; -1 for none.
    int32_t GetStandingVehicle() const;
    bool IsStandingOn(uint16_t vehicleId) const;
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

    // Operations the on-foot intake and the player setters own; the
    // vehicle paths use them (player_stand_ins.cpp until those land).
    void MarkActive();
    // The highest sequence number of the server's sets the client has seen.
    void AcknowledgeSequence(uint32_t sequence);
    void StorePosition(float x, float y, float z);
    void PushSpeedSample(CVector speed);
    void SelectSlotZero();
    void CheckWeapons();
    void SetPosition(float x, float y, float z, bool send);
    void SetPositionVector(const CVector* position, bool send);
    void SendExplosion(uint8_t type, float x, float y, float z, CPlayer* responsible, uint8_t flag,
                       uint16_t vehicleId);

    // The player's own steps of the welcome sequence: its first flag word
    // (message 193, twice when the server's default sets flag 0x0100).
    void SendInitialFlags(bool defaultFlag0100);

private:
    CPlayerPool* Pool() const { return m_PoolEntry.GetPool(); }
    uint32_t Now() const;
    CVehicle* FindVehicle(uint16_t vehicleId) const;
    // The steps of an entry request (player_vehicle_entry.cpp).
    struct EntryClaim;
    uint8_t ClaimSeat(CVehicle* vehicle, uint8_t entryCodeA, uint8_t entryCodeB, uint8_t seatRole,
                      bool serverInitiated, EntryClaim* claim) const;
    void TakeClaim(CVehicle* vehicle, const EntryClaim& claim);
    // False when the seat stays taken (makeRoom not 1) or the vehicle was
    // deleted while its driver left.
    bool MakeRoomInDriverSeat(CVehicle* vehicle, int32_t makeRoom);
    uint8_t GrantEntry(CVehicle* vehicle, uint8_t entryCodeA, uint8_t entryCodeB,
                       uint8_t seatRole);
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
    void ReleaseSpectators();
    void SendLeftToOthers();
    // The payload of message 152: key, colour, flag word and name.
    void WriteInfo(COutgoingMessage* message) const;

    CPoolEntry<CPlayer, CPlayerPool> m_PoolEntry;

public:
    // Fields, in their order; later parts of the player read them directly.
    uint8_t m_nId;
    uint32_t m_nKey;
    CSectorGrid* m_pGrid = nullptr;
    SectorLink m_GridLink;
    uint32_t m_nLastSyncTick = 0;
    uint32_t m_nNextSequence = 1;
    uint32_t m_nAckedSequence = 0;
    uint32_t m_anSetSequence[3] = {};
    uint32_t m_anSetTick[3] = {};
    uint32_t m_nLastShotRelayTick = 0;
    uint16_t m_nHitSerial = 1;
    uint8_t m_anHitWeapon[4] = {};
    uint16_t m_anHitSerial[4] = {};
    uint32_t m_anHitExpiry[4] = {};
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
    uint16_t m_nSeatedVehicleId = 0;
    uint16_t m_nKeys = 0;
    CVector m_vPosition;
    CVector m_vSpeed;
    float m_fHeading = 0.0f;
    CVector m_avSpeedHistory[5];
    CVector m_vAverageSpeed;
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
    uint8_t m_nWeapon = 0;
    uint16_t m_nAmmo = 0;
    uint8_t m_nWeaponSlot = 0;
    uint8_t m_anWeapons[10] = {};
    uint16_t m_anAmmo[10] = {};
    uint8_t m_nClassByte1 = 0;
    uint8_t m_nClassByte0 = 0;
    uint8_t m_nClassIndex = 0;
    uint32_t m_nColour = 0xFFFFFFFF;
    int32_t m_nMoney = 0;
    int32_t m_nScore = 0;
    CVector m_vStandOffset;
    uint16_t m_nStandingOn = 0;
    uint8_t m_nVehicleState = 0;
    uint16_t m_nVehicleId = 0;
    uint32_t m_nEntryDeadline = 0;
    uint8_t m_nEntryClaim = 255;
    uint8_t m_nPassengerSeat = 255;
    uint8_t m_bEntryGranted = 0;
    uint32_t m_nGrantDeadline = 0;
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
};

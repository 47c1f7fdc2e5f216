// One vehicle of the shared world: its model, place and motion, colours,
// health and damage word, flag bytes, channel, seats, the player whose
// client reports its state (its syncer), and its timers. Only the vehicle
// pool creates and destroys vehicles. The vehicle reaches players through
// the streamer's player hooks, since the players sit above the entities.
//
// Setters store the value and tell the players concerned at once: the
// viewers (the players that have the vehicle streamed in), the syncer, or
// the occupants. While the vehicle is marked for deletion its setters and
// elections do nothing (the channel setters aside); its getters still
// answer and its removal is still sent.
#pragma once

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"
#include "server/entities/vehicle_rules.h"
#include "server/net/server_messages.h"
#include "server/plugins/event_entity.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"
#include "server/streaming/sector_grid.h"

class CNetwork;
class CPlayer;
class CStreamer;
class CVehicle;
class CVehiclePool;
class COutgoingMessage;
struct VehiclePoolState;
struct VehicleSyncRecord;

constexpr int32_t kMaxVehicles = 1000;
constexpr int32_t kVehiclePassengerSeats = 8;
constexpr int32_t kVehicleEntryPoints = 4;
constexpr uint8_t kNoVehiclePlayer = 255;

// Who reports the vehicle's state.
constexpr uint32_t VEHICLE_SYNC_NOBODY = 0;
constexpr uint32_t VEHICLE_SYNC_DRIVER = 1;
constexpr uint32_t VEHICLE_SYNC_PASSENGER = 3;
constexpr uint32_t VEHICLE_SYNC_PROXIMITY = 4;

// Seat states.
constexpr uint8_t VEHICLE_SEAT_EMPTY = 0;
constexpr uint8_t VEHICLE_SEAT_ENTERING = 1;
constexpr uint8_t VEHICLE_SEAT_SEATED = 3;

// The plugins' vehicle-update types: a driver's record, another syncer's
// record, then those the setters raise.
constexpr int32_t VEHICLE_UPDATE_DRIVER_SYNC = 0;
constexpr int32_t VEHICLE_UPDATE_OTHER_SYNC = 1;
constexpr int32_t VEHICLE_UPDATE_POSITION = 2;
constexpr int32_t VEHICLE_UPDATE_HEALTH = 4;
constexpr int32_t VEHICLE_UPDATE_COLOUR = 5;
constexpr int32_t VEHICLE_UPDATE_ROTATION = 6;

// The flag bits the plugins set; the client's 0x08 report sets the last.
constexpr uint8_t VEHICLE_FLAG_1 = 0x01;
constexpr uint8_t VEHICLE_FLAG_2 = 0x02;
constexpr uint8_t VEHICLE_FLAG_4 = 0x04;
constexpr uint8_t VEHICLE_FLAG_8 = 0x08;

using CVehiclePoolBase = CEntityPool<CVehicle, kMaxVehicles, 1, 1, VehiclePoolState>;

class CVehicle : public IRefCounter {
public:
    // Only the vehicle pool constructs vehicles, once it accepted the model.
    CVehicle(CVehiclePoolBase& pool, int32_t id, uint8_t model, int32_t world, float x, float y,
             float z, float angle, uint8_t colour1, uint8_t colour2);
    ~CVehicle() override;

    // Entry category fixed by the model: 2, 1 or 0.
    static uint32_t GetCategory(uint8_t model);

    uint16_t GetId() const { return m_nId; }
    uint8_t GetModel() const { return m_nModel; }
    uint16_t GetWorld() const { return m_nWorld; }
    uint32_t GetCategory() const { return m_nCategory; }
    void GetColours(uint8_t* colour1, uint8_t* colour2) const;
    uint8_t GetChannel() const { return m_nChannel; }
    bool IsChannelLocked() const { return m_bChannelLocked != 0; }
    const CVector* GetSpawnPosition() const { return &m_vSpawnPosition; }
    const CQuaternion* GetSpawnRotation() const { return &m_qSpawnRotation; }
    bool IsWrecked() const { return m_bWrecked != 0; }
    uint8_t GetExtraFlags() const { return m_nExtraFlags; }
    uint16_t GetSpawnSequence() const { return m_nSpawnSequence; }
    const CQuaternion* GetRotation() const { return &m_qRotation; }
    const CVector* GetPosition() const { return &m_vPosition; }
    const CVector* GetSpeed() const { return &m_vSpeed; }
    const CVector* GetTurnSpeed() const { return &m_vTurnSpeed; }
    bool IsLocked() const { return m_bLocked != 0; }
    uint32_t GetDamage() const { return m_nDamage; }
    // Bits 2n and 2n+1 of the damage word; the upper parts start at bit 22.
    // Shift counts are taken modulo 32.
    uint32_t GetPartStatus(uint32_t part) const;
    uint32_t GetUpperPartStatus(uint32_t index) const;
    float GetHealth() const { return m_fHealth; }
    uint32_t GetSyncKind() const { return m_nSyncKind; }
    uint8_t GetSyncer() const { return m_nSyncer; }
    bool GetFlag1() const { return (m_nFlags & VEHICLE_FLAG_1) != 0; }
    bool GetFlag2() const { return (m_nFlags & VEHICLE_FLAG_2) != 0; }
    bool GetFlag4() const { return (m_nFlags & VEHICLE_FLAG_4) != 0; }
    bool GetFlag8() const { return (m_nFlags & VEHICLE_FLAG_8) != 0; }
    uint8_t GetFlags() const { return m_nFlags; }
    uint32_t GetIdleRespawnTimeout() const { return m_nIdleRespawnTimeout; }
    uint32_t GetLastUseTick() const { return m_nLastUseTick; }
    uint32_t GetSyncValue1() const { return m_nSyncValue1; }
    uint32_t GetSyncValue2() const { return m_nSyncValue2; }
    uint8_t GetDriver() const { return m_nDriver; }
    uint8_t GetDriverSeatState() const { return m_nDriverSeatState; }
    // Seats 0 to 7; 255 (and seat state 0) for any other seat.
    uint8_t GetPassenger(int32_t seat) const;
    uint8_t GetPassengerSeatState(int32_t seat) const;
    // The vehicle's own rules, keyed (GetRuleOwner(), field); the pool's
    // rule operations change them.
    VehicleRuleMap& GetRuleMap() { return m_Rules; }
    const VehicleRuleMap& GetRuleMap() const { return m_Rules; }
    int32_t GetRuleOwner() const { return m_nId + VEHICLE_RULE_OWNER_BASE; }
    SectorLink* GetGridLink() { return &m_GridLink; }
    // The streamer the vehicle's pool was given; null without one.
    CStreamer* GetStreamer() const;
    PoolListLink<CVehicle>* GetPoolLink() { return m_PoolEntry.GetLink(); }

    // True for null; else whether the player sits in this vehicle and is
    // its syncer.
    bool IsSyncingOccupant(CPlayer* player) const;
    // Whether a sync record's damage word may be taken now: the lock that a
    // server-side change of the damage word sets has run out. Tested by the
    // signed difference, so that it holds across the tick's wrap.
    bool HasDamageLockEnded(uint32_t now) const;
    uint32_t GetDamageLockTick() const { return m_nDamageLockTick; }

    // Setters (messages: see vehicle.cpp).
    void SetPosition(float x, float y, float z, bool removeOccupants, bool send);
    void SetPositionVector(const CVector* position, bool removeOccupants, bool send);
    void SetRotation(float x, float y, float z, float w, bool send);
    void SetRotationQuaternion(CQuaternion value, bool send);
    void SetSpeed(float x, float y, float z, bool send);
    void AddSpeed(float x, float y, float z, bool send);
    void AddRelativeSpeed(float x, float y, float z, bool send);
    void SetTurnSpeed(float x, float y, float z, bool send);
    void AddTurnSpeed(float x, float y, float z, bool send);
    void AddRelativeTurnSpeed(float x, float y, float z, bool send);
    void SetHealth(float health, bool send);
    void SetColours(uint8_t colour1, uint8_t colour2);
    void SetDamage(uint32_t word);
    void SetPartStatus(uint32_t part, int32_t status);
    void SetUpperPartStatus(uint32_t index, int32_t status);
    void SetFlag1(bool on) { SetFlagBit(VEHICLE_FLAG_1, on); }
    void SetFlag2(bool on) { SetFlagBit(VEHICLE_FLAG_2, on); }
    void SetFlag4(bool on) { SetFlagBit(VEHICLE_FLAG_4, on); }
    void SetFlag8(bool on) { SetFlagBit(VEHICLE_FLAG_8, on); }
    void SetExtraFlags(uint8_t value);
    // A plugin passes no requester; the client's channel change passes the
    // sender, which must be the syncing occupant and is not told again.
    void SetChannel(uint8_t channel, CPlayer* requester);
    void SetChannelLocked(uint8_t locked);
    void SetWorld(uint16_t world);
    void SetLocked(uint8_t value);
    void SetIdleRespawnTimeout(uint32_t ms);
    void SetSpawnPosition(float x, float y, float z);
    void SetSpawnRotation(CQuaternion value);
    void MarkUsed();

    // The per-frame rules, the respawn and the wreck (vehicle_process.cpp).
    void Process();
    // Back at the spawn place, whole, with the next spawn sequence.
    void Respawn();
    // Unless forced, only the syncer's report wrecks the vehicle; a wreck is
    // not wrecked again, so its respawn time is not pushed back.
    void Kill(int32_t reporterId, bool forced);
    bool IsStoodOn() const;
    bool IsInUse() const;
    bool IsRespawnWatchOn() const { return m_bRespawnWatch != 0; }
    uint32_t GetWreckRespawnTick() const { return m_nWreckRespawnTick; }
    // False while the vehicle is wrecked, marked, or taking its occupants
    // out for a respawn or its destruction: a plugin that puts a player
    // back in from the exit event would leave the viewers with a seat in a
    // vehicle they are about to lose.
    bool IsEnterable() const;

    // Seat and entry-point bookkeeping, written only by vehicle entry.
    uint8_t GetEntryClaimState(int32_t point) const;
    uint8_t GetEntryClaimant(int32_t point) const;
    void SetEntryClaim(int32_t point, uint8_t state, uint8_t playerId);
    void SetDriverSeat(uint8_t playerId, uint8_t state);
    void SetPassengerSeat(int32_t seat, uint8_t playerId, uint8_t state);

    // Sync records (vehicle_sync_record.cpp). Only the syncer's record is
    // taken; a driver's is relayed with the driver's, any other once per
    // frame by Process.
    void ApplySync(uint8_t playerId, const VehicleSyncRecord* record);
    void FillSyncRecord(VehicleSyncRecord* out) const;
    // A NaN or infinite field of a client's record takes the vehicle's
    // current value: it would otherwise be stored and sent to every viewer.
    void KeepFiniteFields(VehicleSyncRecord* record) const;
    void RelaySync();
    void SendSyncTo(CPlayer* player, const VehicleSyncRecord& record);

    // The syncer role (vehicle_sync.cpp).
    void SetSyncKind(uint32_t kind);
    void SetSyncer(uint8_t playerId);
    void ReassignSyncer();
    void ClearSyncer();
    void ElectSyncer(uint8_t playerId, float distance);
    void HandOverSync(uint8_t oldId, uint8_t newId);

    // Senders to one player (vehicle_messages.cpp); no deletion test.
    void SendStreamInTo(CPlayer* player);
    void SendStreamOutTo(CPlayer* player);
    void SendPositionTo(CPlayer* player);
    void SendRotationTo(CPlayer* player);
    void SendColoursTo(CPlayer* player);
    void SendHealthTo(CPlayer* player);
    void SendFlagsTo(CPlayer* player);
    void SendChannelTo(CPlayer* player);
    // A message built elsewhere (the vehicle rules) to every viewer.
    void SendMessageToViewers(const COutgoingMessage& message) const;
    // The damage lock moves 2000 ms ahead, then the syncer, if any, gets
    // the damage word.
    void SendDamageToSyncer();

private:
    // Writes one message's payload after its id.
    using Writer = void (CVehicle::*)(COutgoingMessage* message) const;

    CVehiclePool* Pool() const;
    // The pool's network, where every message of the vehicle goes.
    CNetwork& Network() const;
    uint32_t Now() const;
    // The player of a seat or of the syncer field, when that player exists.
    CPlayer* FindPlayer(uint8_t playerId) const;
    // The occupant at index 0 (driver) to 8 (passenger seat 7), if any.
    CPlayer* GetOccupant(int32_t index) const;

    enum MotionChange { MOTION_SET, MOTION_ADD, MOTION_ADD_TURNED };
    // A speed or turn speed set, added, or added turned by the rotation;
    // with send the syncer is told.
    void ChangeMotion(CVector* field, MotionChange change, const CVector& given, ServerMessage id,
                      bool send);
    void SetFlagBit(uint8_t bit, bool on);
    void SetDamageBits(uint32_t shift, int32_t status);
    void ResetDamageLock();
    void RaiseUpdate(int32_t updateType);

    // The messages, one writer each (vehicle_messages.cpp).
    void WriteCreate(COutgoingMessage* message) const;
    void WriteIdOnly(COutgoingMessage* message) const;
    void WritePosition(COutgoingMessage* message) const;
    void WriteRotation(COutgoingMessage* message) const;
    void WriteColours(COutgoingMessage* message) const;
    void WriteHealth(COutgoingMessage* message) const;
    void WriteDamage(COutgoingMessage* message) const;
    void WriteFlags(COutgoingMessage* message) const;
    void WriteChannel(COutgoingMessage* message) const;
    void WriteSyncGiven(COutgoingMessage* message) const;
    void SendTo(CPlayer* player, ServerMessage id, Writer write) const;
    void SendToPlayerId(uint8_t playerId, ServerMessage id, Writer write) const;
    void SendToViewers(ServerMessage id, Writer write) const;
    // 243 to 248: the id and a vector, to the syncer.
    void SendSpeedToSyncer(ServerMessage id, const CVector& value) const;
    void SendChannelToOccupantsExcept(CPlayer* except) const;
    void WriteSyncRelay(COutgoingMessage* message, const VehicleSyncRecord& record) const;
    // Every occupant sent its position and out, each seat read again after
    // each exit; false when a plugin deleted the vehicle meanwhile.
    bool EjectOccupants();
    void PushSpeedToOccupants();
    void TakeRespawnWatch(uint8_t flag);
    // Steps of Process; each answers false once the vehicle was deleted.
    bool ProcessTimers();
    bool ProcessUpdates();

    CPoolEntry<CVehicle, CVehiclePool> m_PoolEntry;
    uint16_t m_nId;
    uint8_t m_nModel;
    uint16_t m_nWorld;
    uint32_t m_nCategory;
    uint8_t m_nColour1;
    uint8_t m_nColour2;
    uint8_t m_nChannel = 0;
    uint8_t m_bChannelLocked = 0;
    CVector m_vSpawnPosition;
    CQuaternion m_qSpawnRotation;
    uint8_t m_bWrecked = 0;
    uint8_t m_nExtraFlags = 0;
    uint32_t m_nWreckRespawnTick = 0;
    uint16_t m_nSpawnSequence = 0;
    CQuaternion m_qRotation;
    CVector m_vPosition;
    CVector m_vSpeed;
    CVector m_vTurnSpeed;
    uint8_t m_bLocked = 0;
    uint32_t m_nDamage = 0;
    uint32_t m_nDamageLockTick = 0;
    float m_fHealth = 1000.0f;
    CSectorGrid* m_pGrid = nullptr;
    SectorLink m_GridLink;
    uint8_t m_bPendingDriverUpdate = 0;
    uint8_t m_bPendingOtherUpdate = 0;
    uint32_t m_nSyncKind = VEHICLE_SYNC_NOBODY;
    uint8_t m_nSyncer = kNoVehiclePlayer;
    uint8_t m_nFlags = 0;
    uint16_t m_nRecordTail = 0;
    uint32_t m_nCheckTick = 0;
    uint8_t m_bRespawned = 0;
    uint8_t m_bTakingOccupantsOut = 0;
    uint32_t m_nLastUseTick = 0;
    uint32_t m_nIdleRespawnTimeout = 0;
    uint8_t m_bRespawnWatch = 0;
    uint32_t m_nRespawnWatchTick = 0;
    uint32_t m_nSyncValue1 = 0;
    uint32_t m_nSyncValue2 = 0;
    VehicleRuleMap m_Rules;
    uint8_t m_anEntryClaimStates[kVehicleEntryPoints] = {};
    uint8_t m_anEntryClaimants[kVehicleEntryPoints] = {kNoVehiclePlayer, kNoVehiclePlayer,
                                                       kNoVehiclePlayer, kNoVehiclePlayer};
    uint8_t m_nDriver = kNoVehiclePlayer;
    uint8_t m_nDriverSeatState = VEHICLE_SEAT_EMPTY;
    uint8_t m_anPassengerSeatStates[kVehiclePassengerSeats] = {};
    uint8_t m_anPassengers[kVehiclePassengerSeats] = {
        kNoVehiclePlayer, kNoVehiclePlayer, kNoVehiclePlayer, kNoVehiclePlayer,
        kNoVehiclePlayer, kNoVehiclePlayer, kNoVehiclePlayer, kNoVehiclePlayer};
};

// The vehicle as a plugin event names it.
inline EventEntity EventOf(CVehicle* vehicle) {
    return {vehicle, vehicle->GetId()};
}

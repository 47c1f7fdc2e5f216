// An item lying in the world that players collect by walking into it: a
// model, a quantity and a position. Players name a pickup by a key that
// changes with every reuse of its slot and every refresh, so that a report
// about an earlier pickup or an earlier showing of this one is told apart.
// A pickup with a respawn time hides after each collection and shows again
// once that time has passed.
#pragma once

#include <cstdint>

#include "base/vector.h"
#include "server/entities/entity_pool_state.h"
#include "server/plugins/event_entity.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"
#include "server/streaming/distance.h"
#include "server/streaming/sector_grid.h"
#include "server/streaming/streamer.h"

class CPickup;
class COutgoingMessage;

constexpr int32_t ENTITY_KIND_PICKUP = 3;
constexpr int32_t MAX_PICKUPS = 2000;
// The slot is the key's low 11 bits; the generation fills the rest.
constexpr uint32_t kPickupSlotBits = 11;
constexpr uint32_t kPickupSlotMask = (1u << kPickupSlotBits) - 1;
// A player collects from within this squared distance.
constexpr float kPickupReachSquared = 100.0f;

struct PickupPoolState : EntityPoolState {
    SlotGenerations<MAX_PICKUPS> generations;
};

using CPickupPoolBase = CEntityPool<CPickup, MAX_PICKUPS, 0, ENTITY_KIND_PICKUP, PickupPoolState>;

class CPickupPool : public CPickupPoolBase {
public:
    // The per-frame step of every pickup, newest first.
    void Process();
    // Counts one more use of the slot and answers its count; 0 for a slot
    // outside the pool, whose count does not exist.
    uint32_t NextGeneration(uint32_t slot);
};

class CPickup : public IRefCounter {
public:
    // Only the pool constructs pickups; the slot's next generation forms the
    // key. The position is kept in the world box.
    CPickup(CPickupPoolBase& pool, int32_t id, int32_t model, int32_t world, int32_t quantity,
            float x, float y, float z, int32_t alpha, bool automatic);
    ~CPickup() override;

    uint32_t GetId() const { return m_nId; }
    uint32_t GetKey() const { return m_nKey; }
    int32_t GetModel() const { return m_nModel; }
    int32_t GetQuantity() const { return m_nQuantity; }
    uint16_t GetWorld() const { return m_nWorld; }
    const CVector* GetPosition() const { return &m_vPosition; }
    uint8_t GetAlpha() const { return m_nAlpha; }
    uint8_t IsAutomatic() const { return m_nAutomatic; }
    uint32_t GetRespawnTime() const { return m_bRespawnSet ? m_nRespawnTime : 0; }
    // Hidden after a collection until its respawn time has passed.
    bool IsWaitingToRespawn() const { return m_bWaitingToRespawn; }

    void SetAlpha(uint8_t alpha);
    void SetAutomatic(uint8_t automatic);
    void SetRespawnTime(uint32_t ms);
    void SetPosition(float x, float y, float z);
    void SetWorld(uint16_t world);
    // A new key, told to the viewers.
    void Refresh();

    // Whether the player with that id, at that position, may take it: the
    // pickup is streamed in for the player, shown and within reach.
    bool IsCollectableBy(uint32_t playerId, const CVector& position) const;
    // After a collection: a pickup with a respawn time gets a new key and
    // hides, and its wait begins.
    void OnCollected();

    // Per frame: shows a pickup again once its respawn time has passed.
    void Process();

    // The streamer's stream-in and stream-out messages to the player with
    // that id; the changes go to every viewer.
    void SendCreate(int32_t playerId);
    void SendDestroy(int32_t playerId);

    CStreamer* GetStreamer() const { return Pool()->State().pStreamer; }

private:
    CPickupPool* Pool() const { return static_cast<CPickupPool*>(m_PoolEntry.GetPool()); }
    uint32_t Now() const;
    void StartRespawn();
    void WriteCreate(COutgoingMessage* message) const;
    void WriteAlpha(COutgoingMessage* message) const;
    void WritePosition(COutgoingMessage* message) const;
    void WriteKey(COutgoingMessage* message) const;
    void SendTo(int32_t playerId, const COutgoingMessage& message);
    void SendToViewers(const COutgoingMessage& message);

    CPoolEntry<CPickup, CPickupPoolBase> m_PoolEntry;
    CSectorGrid* m_pGrid = nullptr;
    SectorLink m_GridLink;
    uint16_t m_nWorld;
    uint32_t m_nId;
    uint32_t m_nKey;
    int32_t m_nModel;
    int32_t m_nQuantity;
    CVector m_vPosition;
    uint8_t m_nAlpha;
    uint8_t m_nAutomatic;
    uint8_t m_bRespawnSet = 0;
    uint32_t m_nRespawnTime = 0;
    // The wait is a running flag and its start: a respawn time of 2^31 ms or
    // more, or a start plus time that lands on 0, still counts right.
    bool m_bWaitingToRespawn = false;
    uint32_t m_nHiddenSince = 0;
};

// The pickup as a plugin event names it.
inline EventEntity EventOf(CPickup* pickup) {
    return {pickup, static_cast<int32_t>(pickup->GetId())};
}

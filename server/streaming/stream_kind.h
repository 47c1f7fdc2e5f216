#pragma once

#include <cstdint>
#include <tuple>

#include "base/vector.h"
#include "server/streaming/sector_grid.h"
#include "server/streaming/stream_bit_set.h"
#include "server/streaming/stream_hooks.h"
#include "server/streaming/stream_list_node.h"

class CStreamer;
class CPickup;
class CObject;
class CCheckpoint;
class CSphere;

const int32_t STREAM_MAX_PLAYERS = 100;

// The facts of the streamed entity kinds. Each kind is one instance of
// CStreamKind over its entity type, so the five entity kinds share one
// mechanism. The rules most kinds share are given here once; a kind's traits
// state its ids and radii and override only the rules in which it differs.
struct EntityStreamRules {
    static constexpr int32_t kFirstId = 0;
    // False: every world the player can see counts. True: the player's own
    // world must equal the entity's.
    static constexpr bool kSameWorld = false;
    // An owned entity is considered only for its owner.
    static constexpr bool kOwnerRule = false;
    // The entity stays while the player sees one of its occupants.
    static constexpr bool kOccupantRule = false;
};

// The traits of one kind, found by its entity type.
template <class TEntity>
struct StreamTraits;

template <>
struct StreamTraits<CVehicle> : EntityStreamRules {
    static constexpr int32_t kFirstId = 1;
    static constexpr int32_t kLastId = 1000;
    static constexpr float kInRadius = 280.0f;
    static constexpr float kOutRadius = 300.0f;
    static constexpr bool kSameWorld = true;
    static constexpr bool kOccupantRule = true;
};

template <>
struct StreamTraits<CPickup> : EntityStreamRules {
    static constexpr int32_t kLastId = 1999;
    static constexpr float kInRadius = 150.0f;
    static constexpr float kOutRadius = 170.0f;
};

template <>
struct StreamTraits<CObject> : EntityStreamRules {
    static constexpr int32_t kLastId = 2999;
    static constexpr float kInRadius = 240.0f;
    static constexpr float kOutRadius = 260.0f;
};

// Checkpoints and spheres follow the same rules.
struct OwnedZoneStreamRules : EntityStreamRules {
    static constexpr int32_t kLastId = 1999;
    static constexpr float kInRadius = 280.0f;
    static constexpr float kOutRadius = 300.0f;
    static constexpr bool kOwnerRule = true;
};

template <>
struct StreamTraits<CCheckpoint> : OwnedZoneStreamRules {};

template <>
struct StreamTraits<CSphere> : OwnedZoneStreamRules {};

// Per player, which entities of one kind are streamed in (a bit each), and
// the list of ids the player has had streamed in, newest first, with a bit
// per listed id. A list may hold ids that were streamed out or whose entity
// is gone; each sweep drops them. The entities and their callers reach a
// kind through CStreamer::Kind; the player pass is the streamer's.
template <class TEntity>
class CStreamKind {
public:
    typedef TEntity Entity;
    typedef StreamTraits<TEntity> Traits;
    typedef StreamEntityHooks<Entity> Hooks;
    typedef bool (*ViewerCallback)(CPlayer* pViewer, Entity* pEntity, void* pContext);
    static constexpr int32_t kIdCount = Traits::kLastId + 1;

    CStreamKind();
    CStreamKind(const CStreamKind&) = delete;
    CStreamKind& operator=(const CStreamKind&) = delete;

    // A copy of the entity code's table; null leaves the kind empty.
    // Vehicles install theirs through CStreamer::SetVehicleHooks.
    void SetHooks(const Hooks* pHooks);
    CSectorGrid* GetGrid() { return &m_Grid; }

    static bool IsValidId(uint32_t nId) {
        return nId >= static_cast<uint32_t>(Traits::kFirstId) &&
               nId <= static_cast<uint32_t>(Traits::kLastId);
    }
    bool IsStreamed(uint32_t nPlayerId, uint32_t nEntityId) const;

    void StreamInFor(CPlayer* pPlayer, Entity* pEntity);
    void StreamOutFor(CPlayer* pPlayer, Entity* pEntity);

    // The update of one entity against every player (every kind but
    // vehicles, whose update is the streamer's own: CStreamer::UpdateVehicle).
    void Update(Entity* pEntity);
    // The entity is deleted: it goes out for every player that has it
    // (vehicles: CStreamer::StreamOutVehicle, which first empties the seats).
    void StreamOutForAll(Entity* pEntity);

    // Every existing player that has the entity streamed in, ids ascending.
    void ForEachViewer(Entity* pEntity, ViewerCallback pfnCallback, void* pContext);

private:
    friend class CStreamer;

    struct Search {
        CStreamKind* pKind;
        CPlayer* pPlayer;
    };

    void Init(CStreamer* pStreamer);

    void Mark(CPlayer* pPlayer, Entity* pEntity);
    void Unmark(CPlayer* pPlayer, Entity* pEntity);
    void Sweep(CPlayer* pPlayer);

    // The grid callbacks: the entity found, and a search record naming the
    // kind and the player being updated.
    static bool OnNearPlayer(void* pEntity, void* pSearch);
    static bool OnNearSpectated(void* pEntity, void* pSearch);

    // Player pass: the own-position or spectated search around (x, y).
    void SearchAround(CPlayer* pPlayer, const CVector& vCentre, bool bSpectated);
    // Player pass: sweep, then stream out what is out of range or world.
    void StreamOutDistant(CPlayer* pPlayer);
    // The player leaves: everything of this kind goes out, the list empties.
    void ReleaseAllFor(CPlayer* pPlayer);
    // The player died: only what lies around the spectated player stays.
    void StreamOutBeyondSpectated(CPlayer* pPlayer);

    bool PassesWorldRule(CPlayer* pPlayer, Entity* pEntity) const;
    bool PassesOwnerRule(Entity* pEntity, CPlayer* pPlayer) const;
    bool IsStreamedFor(CPlayer* pPlayer, Entity* pEntity) const;
    // Every entity in the player's list that still exists and is streamed
    // in goes out for the player, unless isKept(entity) answers true.
    template <class TKeep>
    void StreamOutListedUnless(CPlayer* pPlayer, uint32_t nPlayerId, TKeep isKept);

    CStreamer* m_pStreamer = nullptr;
    Hooks m_Hooks;
    CSectorGrid m_Grid;
    CStreamBitSet<kIdCount> m_aStreamed[STREAM_MAX_PLAYERS];
    CStreamBitSet<kIdCount> m_aListed[STREAM_MAX_PLAYERS];
    StreamListNode m_aLists[STREAM_MAX_PLAYERS];
};

// Every entity kind the streamer keeps, each reached by CStreamer::Kind.
typedef std::tuple<CStreamKind<CVehicle>, CStreamKind<CPickup>, CStreamKind<CObject>,
                   CStreamKind<CCheckpoint>, CStreamKind<CSphere>>
    StreamEntityKinds;

/*
 * Gives the streamer one table of plain function pointers per entity kind, through which it finds
 * an entity by id, reads its id, position and world, and has it created or destroyed for a player.
 * Function templates, instantiated per kind, forward to the entity's own methods. Such pointers
 * carry no context, so the pools behind the lookups are file-wide pointers, set by the calls that
 * hand out the tables.
 */
#include "server/entities/entity_stream_hooks.h"

#include "server/entities/checkpoint.h"
#include "server/entities/object.h"
#include "server/entities/pickup.h"
#include "server/entities/sphere.h"
#include "server/streaming/streamer.h"

namespace {

// The pools the installed tables look entities up in.
CPickupPool* g_pPickups = nullptr;
CObjectPool* g_pObjects = nullptr;
CCheckpointPool* g_pCheckpoints = nullptr;
CSpherePool* g_pSpheres = nullptr;

// The return type follows the pool's own Get, so one template serves the four pools. Until a pool
// is installed the answer is null.
template <class TPool>
auto FindIn(TPool* pPool, uint32_t id) -> decltype(pPool->Get(0)) {
    return pPool != nullptr ? pPool->Get(static_cast<int32_t>(id)) : nullptr;
}

CPickup* GetPickup(uint32_t id) {
    return FindIn(g_pPickups, id);
}

CObject* GetObject(uint32_t id) {
    return FindIn(g_pObjects, id);
}

CCheckpoint* GetCheckpoint(uint32_t id) {
    return FindIn(g_pCheckpoints, id);
}

CSphere* GetSphere(uint32_t id) {
    return FindIn(g_pSpheres, id);
}

template <class TEntity>
uint32_t GetId(TEntity* entity) {
    return entity->GetId();
}

// For an object this read is not passive: its GetPosition first advances a running move, which
// also updates its grid cell.
template <class TEntity>
CVector GetPosition(TEntity* entity) {
    return *entity->GetPosition();
}

template <class TEntity>
int32_t GetWorld(TEntity* entity) {
    return entity->GetWorld();
}

// The streamer passes players as pointers while the entities take player indices; the entity's
// streamer translates and must be set.
template <class TEntity>
uint32_t PlayerIdOf(TEntity* entity, CPlayer* player) {
    return entity->GetStreamer()->GetPlayerId(player);
}

template <class TEntity>
bool IsOpenTo(TEntity* entity, CPlayer* player) {
    return entity->IsOpenTo(PlayerIdOf(entity, player));
}

template <class TEntity>
void SendCreate(TEntity* entity, CPlayer* player) {
    entity->SendCreate(static_cast<int32_t>(PlayerIdOf(entity, player)));
}

template <class TEntity>
void SendDestroy(TEntity* entity, CPlayer* player) {
    entity->SendDestroy(static_cast<int32_t>(PlayerIdOf(entity, player)));
}

// Pickups and objects have no owner, so their tables have no owner test.
const StreamEntityHooks<CPickup> g_PickupHooks = {
    &GetPickup, &GetId<CPickup>,      &GetPosition<CPickup>, &GetWorld<CPickup>,
    nullptr,    &SendCreate<CPickup>, &SendDestroy<CPickup>,
};

const StreamEntityHooks<CObject> g_ObjectHooks = {
    &GetObject, &GetId<CObject>,      &GetPosition<CObject>, &GetWorld<CObject>,
    nullptr,    &SendCreate<CObject>, &SendDestroy<CObject>,
};

// Unlike the two tables above, this one fills the owner test, which asks the checkpoint with the
// player's index.
const StreamEntityHooks<CCheckpoint> g_CheckpointHooks = {
    &GetCheckpoint,
    &GetId<CCheckpoint>,
    &GetPosition<CCheckpoint>,
    &GetWorld<CCheckpoint>,
    &IsOpenTo<CCheckpoint>,
    &SendCreate<CCheckpoint>,
    &SendDestroy<CCheckpoint>,
};

const StreamEntityHooks<CSphere> g_SphereHooks = {
    &GetSphere,         &GetId<CSphere>,      &GetPosition<CSphere>, &GetWorld<CSphere>,
    &IsOpenTo<CSphere>, &SendCreate<CSphere>, &SendDestroy<CSphere>,
};

}  // namespace

// The pool is stored before the table is handed out, so lookups work from the first use. The table
// is shared: a later call with another pool redirects the holders of the earlier one too.
const StreamEntityHooks<CPickup>* GetPickupStreamHooks(CPickupPool* pPool) {
    g_pPickups = pPool;
    return &g_PickupHooks;
}

const StreamEntityHooks<CObject>* GetObjectStreamHooks(CObjectPool* pPool) {
    g_pObjects = pPool;
    return &g_ObjectHooks;
}

const StreamEntityHooks<CCheckpoint>* GetCheckpointStreamHooks(CCheckpointPool* pPool) {
    g_pCheckpoints = pPool;
    return &g_CheckpointHooks;
}

const StreamEntityHooks<CSphere>* GetSphereStreamHooks(CSpherePool* pPool) {
    g_pSpheres = pPool;
    return &g_SphereHooks;
}

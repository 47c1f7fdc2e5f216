/*
 * Builds, for the pools of pickups, objects, checkpoints and spheres, a table of plain function
 * pointers that finds an entity by id, reads its place and sends its create and destroy messages.
 * The templates adapt each entity call to the table's signature, turning a CPlayer into the player
 * id the entity's methods take.
 */
#include "server/entities/entity_stream_hooks.h"

#include "server/entities/checkpoint.h"
#include "server/entities/object.h"
#include "server/entities/pickup.h"
#include "server/entities/sphere.h"
#include "server/streaming/streamer.h"

namespace {

// The pool arrives untyped, so this must be paired with a pPool of the same TPool, as
// GetEntityStreamHooks does.
template <class TPool>
PoolEntity<TPool>* FindIn(const void* pool, uint32_t id) {
    return pool != nullptr ? static_cast<const TPool*>(pool)->Get(static_cast<int32_t>(id))
                           : nullptr;
}

template <class TEntity>
uint32_t GetId(TEntity* entity) {
    return entity->GetId();
}

// Returned as a copy. For a CObject the call also advances a running move, so the answer is where
// the object is now.
template <class TEntity>
CVector GetPosition(TEntity* entity) {
    return *entity->GetPosition();
}

template <class TEntity>
int32_t GetWorld(TEntity* entity) {
    return entity->GetWorld();
}

template <class TEntity>
uint32_t PlayerIdOf(TEntity* entity, CPlayer* player) {
    return entity->GetStreamer()->GetPlayerId(player);
}

template <class TEntity>
bool IsOpenTo(TEntity* entity, CPlayer* player) {
    return entity->IsOpenTo(PlayerIdOf(entity, player));
}

// Only the kinds that may belong to one player have an owner test.
template <class TEntity>
constexpr auto OwnerTestOf() -> bool (*)(TEntity*, CPlayer*) {
    // The branch not taken is never instantiated, so an entity type without an IsOpenTo method
    // still compiles; its table entry is null.
    if constexpr (StreamTraits<TEntity>::kOwnerRule) {
        return &IsOpenTo<TEntity>;
    } else {
        return nullptr;
    }
}

template <class TEntity>
void SendCreate(TEntity* entity, CPlayer* player) {
    entity->SendCreate(static_cast<int32_t>(PlayerIdOf(entity, player)));
}

template <class TEntity>
void SendDestroy(TEntity* entity, CPlayer* player) {
    entity->SendDestroy(static_cast<int32_t>(PlayerIdOf(entity, player)));
}

}  // namespace

template <class TPool>
StreamEntityHooks<PoolEntity<TPool>> GetEntityStreamHooks(TPool* pPool) {
    using TEntity = PoolEntity<TPool>;
    StreamEntityHooks<TEntity> hooks;
    hooks.pPool = pPool;
    hooks.pfnGet = &FindIn<TPool>;
    hooks.pfnGetId = &GetId<TEntity>;
    hooks.pfnGetPosition = &GetPosition<TEntity>;
    hooks.pfnGetWorld = &GetWorld<TEntity>;
    hooks.pfnIsOpenTo = OwnerTestOf<TEntity>();
    hooks.pfnSendCreate = &SendCreate<TEntity>;
    hooks.pfnSendDestroy = &SendDestroy<TEntity>;
    return hooks;
}

// The template's body is only in this .cpp, so a further pool type needs its own line here or its
// callers fail to link.
template StreamEntityHooks<CPickup> GetEntityStreamHooks(CPickupPool*);
template StreamEntityHooks<CObject> GetEntityStreamHooks(CObjectPool*);
template StreamEntityHooks<CCheckpoint> GetEntityStreamHooks(CCheckpointPool*);
template StreamEntityHooks<CSphere> GetEntityStreamHooks(CSpherePool*);

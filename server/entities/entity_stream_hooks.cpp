#include "server/entities/entity_stream_hooks.h"

#include "server/entities/checkpoint.h"
#include "server/entities/object.h"
#include "server/entities/pickup.h"
#include "server/entities/sphere.h"
#include "server/streaming/streamer.h"

namespace {

// The pool the installed table of each pool type looks its entities up in.
template <class TPool>
TPool* g_pStreamedPool = nullptr;

template <class TPool>
PoolEntity<TPool>* FindIn(uint32_t id) {
    TPool* pool = g_pStreamedPool<TPool>;
    return pool != nullptr ? pool->Get(static_cast<int32_t>(id)) : nullptr;
}

template <class TEntity>
uint32_t GetId(TEntity* entity) {
    return entity->GetId();
}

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

template <class TPool, class TEntity = PoolEntity<TPool>>
const StreamEntityHooks<TEntity> g_Hooks = {
    &FindIn<TPool>,         &GetId<TEntity>,      &GetPosition<TEntity>, &GetWorld<TEntity>,
    OwnerTestOf<TEntity>(), &SendCreate<TEntity>, &SendDestroy<TEntity>,
};

}  // namespace

template <class TPool>
const StreamEntityHooks<PoolEntity<TPool>>* GetEntityStreamHooks(TPool* pPool) {
    g_pStreamedPool<TPool> = pPool;
    return &g_Hooks<TPool>;
}

template const StreamEntityHooks<CPickup>* GetEntityStreamHooks(CPickupPool*);
template const StreamEntityHooks<CObject>* GetEntityStreamHooks(CObjectPool*);
template const StreamEntityHooks<CCheckpoint>* GetEntityStreamHooks(CCheckpointPool*);
template const StreamEntityHooks<CSphere>* GetEntityStreamHooks(CSpherePool*);

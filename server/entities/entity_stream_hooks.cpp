#include "server/entities/entity_stream_hooks.h"

#include "server/core/server.h"
#include "server/entities/checkpoint.h"
#include "server/entities/object.h"
#include "server/entities/sphere.h"
#include "server/plugins/slot_lookup.h"

namespace {

CObject* GetObject(uint32_t id) {
    return FindInPool(PoolOf(&CServer::GetObjectPool), static_cast<int32_t>(id));
}

CCheckpoint* GetCheckpoint(uint32_t id) {
    return FindInPool(PoolOf(&CServer::GetCheckpointPool), static_cast<int32_t>(id));
}

CSphere* GetSphere(uint32_t id) {
    return FindInPool(PoolOf(&CServer::GetSpherePool), static_cast<int32_t>(id));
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
bool IsOpenTo(TEntity* entity, CPlayer* player) {
    return entity->IsOpenTo(player);
}

template <class TEntity>
void SendCreate(TEntity* entity, CPlayer* player) {
    entity->SendCreate(player);
}

template <class TEntity>
void SendDestroy(TEntity* entity, CPlayer* player) {
    entity->SendDestroy(player);
}

const StreamEntityHooks<CObject> g_ObjectHooks = {
    &GetObject, &GetId<CObject>,      &GetPosition<CObject>, &GetWorld<CObject>,
    nullptr,    &SendCreate<CObject>, &SendDestroy<CObject>,
};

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

const StreamEntityHooks<CObject>* GetObjectStreamHooks() {
    return &g_ObjectHooks;
}

const StreamEntityHooks<CCheckpoint>* GetCheckpointStreamHooks() {
    return &g_CheckpointHooks;
}

const StreamEntityHooks<CSphere>* GetSphereStreamHooks() {
    return &g_SphereHooks;
}

// An entity kind for tests of the lock rule and the pools: it keeps the
// fixed construction and destruction order of the world entities (link on
// construction; deletion event, unlink and slot cleared on destruction) and
// counts its destructions.
#pragma once

#include <cstdint>

#include "server/plugins/event_entity.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"

class CTestEntity;
// Kind 2 (object) so that the pool-change events reach the plugins.
using CTestEntityPool = CEntityPool<CTestEntity, 10, 0, 2>;
// Ids 1 to 3, New answers 0 when full, as the vehicle pool.
using CTestVehiclePool = CEntityPool<CTestEntity, 3, 1, 1>;

extern int g_nTestEntityDestructions;

class CTestEntity : public IRefCounter {
public:
    template <class TPool>
    CTestEntity(TPool& pool, int32_t id) : m_nId(id) {
        pool.Link(this, &m_PoolLink);
        m_pfnDestroy = [](void* pPool, CTestEntity* pSelf) {
            TPool* p = static_cast<TPool*>(pPool);
            p->NotifyDeleted(pSelf->m_nId);
            p->Unlink(&pSelf->m_PoolLink);
            p->Remove(pSelf->m_nId);
        };
        m_pPool = &pool;
    }
    ~CTestEntity() override {
        g_nTestEntityDestructions++;
        m_pfnDestroy(m_pPool, this);
    }

    int32_t GetId() const { return m_nId; }

    PoolListLink<CTestEntity> m_PoolLink;

private:
    int32_t m_nId;
    void* m_pPool;
    void (*m_pfnDestroy)(void*, CTestEntity*);
};

// The entity as a plugin event names it; null names none.
inline EventEntity EventOf(CTestEntity* entity) {
    return {entity, entity != nullptr ? entity->GetId() : 0};
}

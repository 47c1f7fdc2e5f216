#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "server/refcounter/ref_counter.h"

// The link by which an entity sits in its pool's list of live entities: the
// owner is null while the entity is not linked.
template <class TEntity>
struct PoolListLink {
    TEntity* pOwner = nullptr;
    PoolListLink* pPrev = nullptr;
    PoolListLink* pNext = nullptr;
};

// Where a pool tells the plugins that an entity of its kind was created
// (deleted 0) or is being deleted (deleted 1). Kind 0 (players) raises
// nothing. The pools sit below the plugin host, so whoever creates a pool
// gives it the host's sink (CPluginManager::GetPoolChangeSink); without one,
// nothing is raised.
struct EntityPoolChangeSink {
    void (*pfnRaise)(void* pContext, int32_t nKind, int32_t nId, int32_t bDeleted) = nullptr;
    void* pContext = nullptr;

    void Raise(int32_t nKind, int32_t nId, int32_t bDeleted) const {
        if (nKind != 0 && pfnRaise != nullptr) {
            pfnRaise(pContext, nKind, nId, bDeleted);
        }
    }
};

// A fixed array of N entities indexed by id (ids FirstId .. FirstId + N - 1)
// and a circular list of the live ones, oldest first.
//
// Only the pool creates entities, with `new TEntity(pool, id, args...)`; the
// entity's constructor links itself (Link), its destructor raises the deletion
// event (NotifyDeleted), unlinks itself (Unlink) and clears its slot (Remove).
// Deleting a locked entity only marks it; the Release that drops its last lock
// destroys it (IRefCounter).
//
// Kind is the entity kind reported through the pool-change event (0 = none).
// New answers the id, or FirstId - 1 when every slot is taken: -1 for pools
// whose ids start at 0, 0 for the vehicle pool whose ids start at 1.
//
// TState is what a pool keeps beside its slots (a vehicle pool's rules, the
// generation counters of the pools whose entities carry keys); State() hands
// it out. A pool is one line: using CObjectPool = CEntityPool<CObject, ...>.
struct NoPoolState {};

template <class TEntity, int32_t N, int32_t FirstId = 0, int32_t Kind = 0,
          class TState = NoPoolState>
class CEntityPool {
public:
    using Link_t = PoolListLink<TEntity>;
    using State_t = TState;
    static constexpr int32_t kCapacity = N;
    static constexpr int32_t kFirstId = FirstId;
    static constexpr int32_t kNoId = FirstId - 1;
    static constexpr int32_t kKind = Kind;

    CEntityPool() {
        m_Sentinel.pPrev = &m_Sentinel;
        m_Sentinel.pNext = &m_Sentinel;
    }
    CEntityPool(const CEntityPool&) = delete;
    CEntityPool& operator=(const CEntityPool&) = delete;

    // Destroys every entity still in a slot, whatever its lock count.
    ~CEntityPool() { DestroyAll(); }

    // Creates an entity in the lowest free slot and reports the creation.
    template <class... A>
    int32_t New(A&&... args) {
        int32_t nId = FindFreeId();
        if (nId == kNoId) {
            return kNoId;
        }
        if (!Construct(nId, std::forward<A>(args)...)) {
            return kNoId;
        }
        m_PoolChange.Raise(Kind, nId, 0);
        return nId;
    }

    // Creates an entity in the given slot (the player pool puts a player in
    // the slot of its connection). Answers false when the slot is taken.
    template <class... A>
    bool NewAt(int32_t nId, A&&... args) {
        if (!IsValidId(nId) || m_apEntities[Index(nId)] != nullptr) {
            return false;
        }
        if (!Construct(nId, std::forward<A>(args)...)) {
            return false;
        }
        m_PoolChange.Raise(Kind, nId, 0);
        return true;
    }

    TEntity* Get(int32_t nId) const { return IsValidId(nId) ? m_apEntities[Index(nId)] : nullptr; }

    // Answers true when the entity was destroyed during this call; false when
    // there is none, or when it was only marked because someone holds it.
    bool Delete(int32_t nId) {
        TEntity* pEntity = Get(nId);
        if (pEntity == nullptr) {
            return false;
        }
        return pEntity->MarkForDeletion();
    }

    // Destroys every entity, whatever its lock count, and leaves the pool
    // empty and usable.
    void DeleteAll() {
        DestroyAll();
        m_bDestroying = false;
    }

    // True while DeleteAll or the destructor runs; New refuses then.
    bool IsDestroying() const { return m_bDestroying; }

    TState& State() { return m_State; }
    const TState& State() const { return m_State; }

    // Given by the pool's creator before the first entity.
    void SetPoolChangeSink(const EntityPoolChangeSink& sink) { m_PoolChange = sink; }

    // Called only by the entity's destructor.
    void Remove(int32_t nId) {
        if (IsValidId(nId)) {
            m_apEntities[Index(nId)] = nullptr;
        }
    }

    // Called only by the entity's constructor: appends at the tail.
    void Link(TEntity* pEntity, Link_t* pLink) {
        if (pLink->pOwner != nullptr) {
            return;
        }
        pLink->pOwner = pEntity;
        pLink->pPrev = m_Sentinel.pPrev;
        pLink->pNext = &m_Sentinel;
        m_Sentinel.pPrev->pNext = pLink;
        m_Sentinel.pPrev = pLink;
    }

    // Called only by the entity's destructor.
    void Unlink(Link_t* pLink) {
        if (pLink->pOwner == nullptr) {
            return;
        }
        pLink->pPrev->pNext = pLink->pNext;
        pLink->pNext->pPrev = pLink->pPrev;
        pLink->pOwner = nullptr;
        pLink->pPrev = nullptr;
        pLink->pNext = nullptr;
    }

    // Called by the entity's destructor while its slot still holds it, so a
    // plugin that looks the id up during the event still finds the entity.
    void NotifyDeleted(int32_t nId) { m_PoolChange.Raise(Kind, nId, 1); }

    // Calls f(entity) for every live entity, oldest first (ForEach) or newest
    // first (ForEachNewestFirst); an entity marked for deletion but still held
    // elsewhere is live too, and its own operations ignore what f asks. Each
    // entity is locked while f runs, and the next one is locked before the
    // current one is released, so f may delete any entity, the current one
    // included.
    template <class F>
    void ForEach(F&& f) {
        Walk(true, f);
    }
    template <class F>
    void ForEachNewestFirst(F&& f) {
        Walk(false, f);
    }

    int32_t GetLiveCount() const {
        int32_t nCount = 0;
        for (const Link_t* p = m_Sentinel.pNext; p != &m_Sentinel; p = p->pNext) {
            nCount++;
        }
        return nCount;
    }

    static bool IsValidId(int32_t nId) { return nId >= FirstId && nId < FirstId + N; }

private:
    static int32_t Index(int32_t nId) { return nId - FirstId; }

    int32_t FindFreeId() const {
        if (m_bDestroying) {
            return kNoId;
        }
        for (int32_t i = 0; i < N; i++) {
            if (m_apEntities[i] == nullptr) {
                return i + FirstId;
            }
        }
        return kNoId;
    }

    template <class... A>
    bool Construct(int32_t nId, A&&... args) {
        // No entity may be born while the pool tears down: it would be linked
        // into a list that is being emptied and missed by the teardown.
        if (m_bDestroying) {
            return false;
        }
        TEntity* pEntity = new (std::nothrow) TEntity(*this, nId, std::forward<A>(args)...);
        if (pEntity == nullptr) {
            return false;
        }
        m_apEntities[Index(nId)] = pEntity;
        return true;
    }

    // Marks every entity as being destroyed before the first destructor runs:
    // a plugin that deletes or changes another entity from a deletion event
    // then finds it inert and cannot destroy it a second time.
    void DestroyAll() {
        m_bDestroying = true;
        for (int32_t i = 0; i < N; i++) {
            if (m_apEntities[i] != nullptr) {
                m_apEntities[i]->MarkDestroying();
            }
        }
        for (int32_t i = 0; i < N; i++) {
            TEntity* pEntity = m_apEntities[i];
            if (pEntity != nullptr) {
                delete pEntity;
                m_apEntities[i] = nullptr;
            }
        }
    }

    Link_t* Step(Link_t* pLink, bool bForward) const {
        return bForward ? pLink->pNext : pLink->pPrev;
    }

    template <class F>
    void Walk(bool bForward, F& f) {
        Link_t* pLink = Step(&m_Sentinel, bForward);
        TEntity* pEntity = pLink == &m_Sentinel ? nullptr : pLink->pOwner;
        if (pEntity != nullptr) {
            pEntity->Lock();
        }
        while (pEntity != nullptr) {
            f(pEntity);
            Link_t* pNextLink = Step(pLink, bForward);
            TEntity* pNext = pNextLink == &m_Sentinel ? nullptr : pNextLink->pOwner;
            if (pNext != nullptr) {
                pNext->Lock();
            }
            pEntity->Release();
            pEntity = pNext;
            pLink = pNextLink;
        }
    }

    TEntity* m_apEntities[N] = {};
    Link_t m_Sentinel;
    bool m_bDestroying = false;
    TState m_State;
    EntityPoolChangeSink m_PoolChange;
};

// Generation counters per slot, for the pools whose entities carry a key
// (generation << 8 | slot): a key names one entity, never a later one in the
// same slot.
template <int32_t N>
struct SlotGenerations {
    uint32_t anGeneration[N] = {};

    uint32_t Get(int32_t nIndex) const {
        return nIndex >= 0 && nIndex < N ? anGeneration[nIndex] : 0;
    }
};

// An entity's place in its pool: the live-list link and the id its slot
// holds it under. It joins at construction (the link is appended to the live
// list) and leaves from the entity's destructor. Leaving is the pool's half
// of the destruction: the deletion event while the slot still finds the
// entity, out of the live list, the slot cleared. Each kind runs its own
// steps (its grid cell, its stream-out) around it, in its own order: a
// pickup leaves its grid cell before anything else, a vehicle leaves its
// cell and is streamed out before the event, the other entities leave their
// cell between the event and the unlink (the step Leave runs in between), and
// the player raises its event after it left the live list.
template <class TEntity, class TPool>
class CPoolEntry {
public:
    using Link_t = PoolListLink<TEntity>;

    CPoolEntry(TPool& pool, TEntity* pEntity, int32_t nId) : m_pPool(&pool), m_nId(nId) {
        pool.Link(pEntity, &m_Link);
    }
    CPoolEntry(const CPoolEntry&) = delete;
    CPoolEntry& operator=(const CPoolEntry&) = delete;

    // The deletion event, then betweenEventAndUnlink, then out of the list
    // and the slot cleared.
    template <class F>
    void Leave(F&& betweenEventAndUnlink) {
        m_pPool->NotifyDeleted(m_nId);
        betweenEventAndUnlink();
        m_pPool->Unlink(&m_Link);
        m_pPool->Remove(m_nId);
    }
    void Leave() {
        Leave([] {});
    }

    // Out of the list, then the kind's own deletion event, then the slot
    // cleared: the player pool's order.
    template <class F>
    void LeaveWithEventAfterUnlink(F&& raiseDeletionEvent) {
        m_pPool->Unlink(&m_Link);
        raiseDeletionEvent();
        m_pPool->Remove(m_nId);
    }

    TPool* GetPool() const { return m_pPool; }
    int32_t GetId() const { return m_nId; }
    Link_t* GetLink() { return &m_Link; }
    const Link_t* GetLink() const { return &m_Link; }

private:
    TPool* m_pPool;
    int32_t m_nId;
    Link_t m_Link;
};

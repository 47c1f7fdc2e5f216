// Definitions of CStreamKind, included by the streamer's source only.
#pragma once

#include "server/streaming/stream_kind.h"
#include "server/streaming/streamer.h"

namespace stream_kind_detail {

// The table of a kind that has no entities yet: nothing is ever found.
template <class TEntity>
struct EmptyHooks {
    // A null answer for each id means Sweep keeps nothing and StreamOutListedUnless skips whatever
    // the lists still hold.
    static TEntity* Get(const void*, uint32_t) { return nullptr; }
    static uint32_t GetId(TEntity*) { return 0; }
    static CVector GetPosition(TEntity*) { return CVector(); }
    static int32_t GetWorld(TEntity*) { return 0; }
    static void Send(TEntity*, CPlayer*) {}
    // Fills the pointers that CStreamKind calls without a null test. pfnIsOpenTo stays null, which
    // PassesOwnerRule reads as open to everybody, and pPool stays null because this Get ignores
    // it.
    static StreamEntityHooks<TEntity> Make() {
        StreamEntityHooks<TEntity> hooks;
        hooks.pfnGet = &Get;
        hooks.pfnGetId = &GetId;
        hooks.pfnGetPosition = &GetPosition;
        hooks.pfnGetWorld = &GetWorld;
        hooks.pfnSendCreate = &Send;
        hooks.pfnSendDestroy = &Send;
        return hooks;
    }
};

}  // namespace stream_kind_detail

template <class TEntity>
CStreamKind<TEntity>::CStreamKind() : m_Hooks(stream_kind_detail::EmptyHooks<Entity>::Make()) {
    // The bit sets start zeroed by their own initializer; the list heads have to be set up here
    // before Mark can append to them.
    for (int32_t i = 0; i < STREAM_MAX_PLAYERS; i++) {
        StreamListMakeEmpty(&m_aLists[i]);
    }
}

template <class TEntity>
void CStreamKind<TEntity>::Init(CStreamer* pStreamer) {
    // The pointer is null until Init runs, and most methods go through it without a test, so Init
    // has to come before any streaming call.
    m_pStreamer = pStreamer;
    // The area is 4000 by 4000 units, so 50 columns and 50 rows give cells of 80 by 80. A search
    // with radius 280 therefore reaches 3.5 cells to each side of its centre.
    m_Grid.Init(-2400.0f, -2000.0f, 1600.0f, 2000.0f, 50, 50);
}

// Only the table changes: streamed bits and lists stay as they are. After a null table is
// installed, the next Sweep of a player finds no entity for the listed ids and drops them.
template <class TEntity>
void CStreamKind<TEntity>::SetHooks(const Hooks* pHooks) {
    m_Hooks = pHooks != nullptr ? *pHooks : stream_kind_detail::EmptyHooks<Entity>::Make();
}

template <class TEntity>
bool CStreamKind<TEntity>::IsStreamed(uint32_t nPlayerId, uint32_t nEntityId) const {
    // The bit set does not check its index, so both ids are tested here first. An id out of range
    // reads as not streamed; for vehicles that includes id 0, since their ids start at 1.
    if (nPlayerId >= static_cast<uint32_t>(STREAM_MAX_PLAYERS) || !IsValidId(nEntityId)) {
        return false;
    }
    return m_aStreamed[nPlayerId].Test(static_cast<int32_t>(nEntityId));
}

template <class TEntity>
bool CStreamKind<TEntity>::IsStreamedFor(CPlayer* pPlayer, Entity* pEntity) const {
    return IsStreamed(m_pStreamer->GetPlayerId(pPlayer), m_Hooks.pfnGetId(pEntity));
}

// Records that the player has the entity, in two bits with different lifetimes: the streamed bit
// follows each stream-in and stream-out, while the listed bit stays set as long as the id has a
// node in the player's list.
template <class TEntity>
void CStreamKind<TEntity>::Mark(CPlayer* pPlayer, Entity* pEntity) {
    uint32_t nPlayerId = m_pStreamer->GetPlayerId(pPlayer);
    uint32_t nId = m_Hooks.pfnGetId(pEntity);
    if (nPlayerId >= static_cast<uint32_t>(STREAM_MAX_PLAYERS) || !IsValidId(nId)) {
        return;
    }
    int32_t nBit = static_cast<int32_t>(nId);
    if (m_aStreamed[nPlayerId].Test(nBit)) {
        return;
    }
    m_aStreamed[nPlayerId].Set(nBit);
    // An entity that went out and came back before a sweep still has its node. If id 7 goes in,
    // out and in again, its listed bit is still 1, so the old node serves and the id is not listed
    // twice.
    if (m_aListed[nPlayerId].Test(nBit)) {
        return;
    }
    // Without a node the entity still counts as streamed in (the player was
    // sent it); only the player pass cannot find it to stream it out.
    StreamListNode* pNode = m_pStreamer->AllocNode();
    if (pNode == nullptr) {
        return;
    }
    pNode->nId = nBit;
    StreamListAppend(&m_aLists[nPlayerId], pNode);
    // Set only once the node is in the list, so after a failed allocation the next Mark that
    // follows an Unmark tries again to get a node.
    m_aListed[nPlayerId].Set(nBit);
}

template <class TEntity>
void CStreamKind<TEntity>::Unmark(CPlayer* pPlayer, Entity* pEntity) {
    uint32_t nPlayerId = m_pStreamer->GetPlayerId(pPlayer);
    uint32_t nId = m_Hooks.pfnGetId(pEntity);
    if (nPlayerId >= static_cast<uint32_t>(STREAM_MAX_PLAYERS) || !IsValidId(nId)) {
        return;
    }
    // The node and the listed bit are left for Sweep to collect, so streaming out does not change
    // the list.
    m_aStreamed[nPlayerId].Reset(static_cast<int32_t>(nId));
}

template <class TEntity>
void CStreamKind<TEntity>::Sweep(CPlayer* pPlayer) {
    uint32_t nPlayerId = m_pStreamer->GetPlayerId(pPlayer);
    if (nPlayerId >= static_cast<uint32_t>(STREAM_MAX_PLAYERS)) {
        return;
    }
    CStreamBitSet<kIdCount>& streamed = m_aStreamed[nPlayerId];
    CStreamBitSet<kIdCount>& listed = m_aListed[nPlayerId];
    // The first function tells whether a listed id stays, the second clears the bits of an id that
    // is dropped.
    m_pStreamer->GetNodePool()->Sweep(
        &m_aLists[nPlayerId],
        [&](int32_t nId) {
            return m_Hooks.Get(static_cast<uint32_t>(nId)) != nullptr && streamed.Test(nId);
        },
        [&](int32_t nId) {
            // The streamed bit can still be set when the entity is gone. Left set, it would make a
            // later entity with the same id count as already streamed in, and the searches would
            // pass it over.
            streamed.Reset(nId);
            // Cleared together with the node; otherwise Mark would take the id for listed and add
            // no new node.
            listed.Reset(nId);
        });
}

template <class TEntity>
void CStreamKind<TEntity>::StreamInFor(CPlayer* pPlayer, Entity* pEntity) {
    // The create message goes out without a look at the streamed bit, so callers test that first
    // to avoid sending it twice.
    m_Hooks.pfnSendCreate(pEntity, pPlayer);
    Mark(pPlayer, pEntity);
}

template <class TEntity>
void CStreamKind<TEntity>::StreamOutFor(CPlayer* pPlayer, Entity* pEntity) {
    // On this early return nothing is sent and the streamed bit stays set, so a caller cannot
    // assume that the entity went out.
    if constexpr (Traits::kOccupantRule) {
        if (m_pStreamer->SeesOccupantOf(pPlayer, pEntity)) {
            return;
        }
    }
    m_Hooks.pfnSendDestroy(pEntity, pPlayer);
    Unmark(pPlayer, pEntity);
}

template <class TEntity>
bool CStreamKind<TEntity>::PassesWorldRule(CPlayer* pPlayer, Entity* pEntity) const {
    const StreamPlayerHooks& players = m_pStreamer->GetPlayerHooks();
    int32_t nWorld = m_Hooks.pfnGetWorld(pEntity);
    if constexpr (Traits::kSameWorld) {
        // The player's world is 16 bits wide and is widened before the comparison, so an entity
        // world outside 0 to 65535 matches no player.
        return static_cast<int32_t>(players.pfnGetWorld(pPlayer)) == nWorld;
    } else {
        return players.pfnCanSeeWorld(pPlayer, nWorld);
    }
}

template <class TEntity>
bool CStreamKind<TEntity>::PassesOwnerRule(Entity* pEntity, CPlayer* pPlayer) const {
    if constexpr (Traits::kOwnerRule) {
        return m_Hooks.pfnIsOpenTo == nullptr || m_Hooks.pfnIsOpenTo(pEntity, pPlayer);
    } else {
        return true;
    }
}

template <class TEntity>
bool CStreamKind<TEntity>::OnNearPlayer(void* pFound, void* pSearch) {
    Search* pS = static_cast<Search*>(pSearch);
    CStreamKind* pKind = pS->pKind;
    Entity* pEntity = static_cast<Entity*>(pFound);
    // Entities already streamed in are passed over here; taking them out again is the work of
    // StreamOutDistant. The range test still follows because the grid finds by cell, not by exact
    // distance.
    if (!pKind->PassesOwnerRule(pEntity, pS->pPlayer) ||
        !pKind->PassesWorldRule(pS->pPlayer, pEntity) ||
        pKind->IsStreamedFor(pS->pPlayer, pEntity)) {
        return true;
    }
    if (pKind->m_pStreamer->IsInRangeOf(pS->pPlayer, pKind->m_Hooks.pfnGetPosition(pEntity),
                                        Traits::kInRadius)) {
        pKind->StreamInFor(pS->pPlayer, pEntity);
    }
    return true;
}

template <class TEntity>
bool CStreamKind<TEntity>::OnNearSpectated(void* pFound, void* pSearch) {
    Search* pS = static_cast<Search*>(pSearch);
    CStreamKind* pKind = pS->pKind;
    Entity* pEntity = static_cast<Entity*>(pFound);
    // A spectator sees what the spectated player sees, owners regardless.
    if (!pKind->PassesWorldRule(pS->pPlayer, pEntity) ||
        pKind->IsStreamedFor(pS->pPlayer, pEntity)) {
        return true;
    }
    // The range is taken from the spectated player, while the world rule above is asked about the
    // spectator.
    if (pKind->m_pStreamer->IsInRangeOfSpectated(
            pS->pPlayer, pKind->m_Hooks.pfnGetPosition(pEntity), Traits::kInRadius)) {
        pKind->StreamInFor(pS->pPlayer, pEntity);
    }
    return true;
}

template <class TEntity>
void CStreamKind<TEntity>::SearchAround(CPlayer* pPlayer, const CVector& vCentre, bool bSpectated) {
    // The record lives on the stack, which is enough because the callbacks use it only during the
    // ForEachInArea call.
    Search search = {this, pPlayer};
    m_Grid.ForEachInArea(vCentre.x, vCentre.y, Traits::kInRadius,
                         bSpectated ? &OnNearSpectated : &OnNearPlayer, &search);
}

template <class TEntity>
template <class TKeep>
void CStreamKind<TEntity>::StreamOutListedUnless(CPlayer* pPlayer, uint32_t nPlayerId,
                                                 TKeep isKept) {
    // StreamListCopyIds is given no size. The array suffices because the listed bits keep each id
    // in the list at most once, and valid ids are below kIdCount.
    int32_t anIds[kIdCount];
    int32_t nCount = StreamListCopyIds(&m_aLists[nPlayerId], anIds);
    for (int32_t i = 0; i < nCount; i++) {
        Entity* pEntity = m_Hooks.Get(static_cast<uint32_t>(anIds[i]));
        // The list may name entities that are gone or already out, so isKept is asked only about
        // one that exists and is streamed in.
        if (pEntity != nullptr && m_aStreamed[nPlayerId].Test(anIds[i]) && !isKept(pEntity)) {
            StreamOutFor(pPlayer, pEntity);
        }
    }
}

template <class TEntity>
void CStreamKind<TEntity>::StreamOutDistant(CPlayer* pPlayer) {
    Sweep(pPlayer);
    uint32_t nPlayerId = m_pStreamer->GetPlayerId(pPlayer);
    if (nPlayerId >= static_cast<uint32_t>(STREAM_MAX_PLAYERS)) {
        return;
    }
    // The owner rule is not asked, so an owned zone that OnNearSpectated let in stays while range
    // and world allow it.
    StreamOutListedUnless(pPlayer, nPlayerId, [&](Entity* pEntity) {
        return m_pStreamer->IsInRange(pPlayer, m_Hooks.pfnGetPosition(pEntity),
                                      Traits::kOutRadius) &&
               PassesWorldRule(pPlayer, pEntity);
    });
}

template <class TEntity>
void CStreamKind<TEntity>::Update(Entity* pEntity) {
    for (uint32_t nId = 0; nId < static_cast<uint32_t>(STREAM_MAX_PLAYERS); nId++) {
        CPlayer* pPlayer = m_pStreamer->GetPlayer(nId);
        // A player who fails the owner rule is skipped altogether: the entity goes neither in nor
        // out for that player here.
        if (pPlayer == nullptr || !PassesOwnerRule(pEntity, pPlayer)) {
            continue;
        }
        CVector vPosition = m_Hooks.pfnGetPosition(pEntity);
        if (IsStreamedFor(pPlayer, pEntity)) {
            // Going out uses the larger radius, so an entity near the edge does not flip at each
            // update. A pickup comes in within 150 and goes out beyond 170; at 160 it stays as it
            // was.
            if (!m_pStreamer->IsInRange(pPlayer, vPosition, Traits::kOutRadius) ||
                !PassesWorldRule(pPlayer, pEntity)) {
                StreamOutFor(pPlayer, pEntity);
            }
        } else if (m_pStreamer->IsInRange(pPlayer, vPosition, Traits::kInRadius) &&
                   PassesWorldRule(pPlayer, pEntity)) {
            StreamInFor(pPlayer, pEntity);
        }
    }
}

// Goes by the streamed bits instead of the players' lists, so it also reaches players for whom
// Mark got no node.
template <class TEntity>
void CStreamKind<TEntity>::StreamOutForAll(Entity* pEntity) {
    uint32_t nId = m_Hooks.pfnGetId(pEntity);
    if (!IsValidId(nId)) {
        return;
    }
    for (uint32_t nPlayerId = 0; nPlayerId < static_cast<uint32_t>(STREAM_MAX_PLAYERS);
         nPlayerId++) {
        if (!m_aStreamed[nPlayerId].Test(static_cast<int32_t>(nId))) {
            continue;
        }
        CPlayer* pPlayer = m_pStreamer->GetPlayer(nPlayerId);
        if (pPlayer == nullptr) {
            // Nobody is in the slot to receive a message, so only the bit is cleared.
            m_aStreamed[nPlayerId].Reset(static_cast<int32_t>(nId));
            continue;
        }
        StreamOutFor(pPlayer, pEntity);
    }
}

template <class TEntity>
void CStreamKind<TEntity>::ReleaseAllFor(CPlayer* pPlayer) {
    uint32_t nPlayerId = m_pStreamer->GetPlayerId(pPlayer);
    if (nPlayerId >= static_cast<uint32_t>(STREAM_MAX_PLAYERS)) {
        return;
    }
    // This has to run before FreeList, since the ids to stream out are read from the list.
    StreamOutListedUnless(pPlayer, nPlayerId, [](Entity*) { return false; });
    m_pStreamer->GetNodePool()->FreeList(&m_aLists[nPlayerId]);
    // With the nodes gone, a listed bit left set would keep Mark from listing that id for the
    // slot's next player.
    m_aListed[nPlayerId].ResetAll();
    // The slot's next player starts with nothing, whatever was left behind.
    m_aStreamed[nPlayerId].ResetAll();
}

template <class TEntity>
void CStreamKind<TEntity>::StreamOutBeyondSpectated(CPlayer* pPlayer) {
    uint32_t nPlayerId = m_pStreamer->GetPlayerId(pPlayer);
    if (nPlayerId >= static_cast<uint32_t>(STREAM_MAX_PLAYERS)) {
        return;
    }
    // No sweep is needed first, as stale ids are skipped inside StreamOutListedUnless. Only
    // distance decides here; the world rule is not asked.
    StreamOutListedUnless(pPlayer, nPlayerId, [&](Entity* pEntity) {
        return m_pStreamer->IsInRangeOfSpectated(pPlayer, m_Hooks.pfnGetPosition(pEntity),
                                                 Traits::kOutRadius);
    });
}

template <class TEntity>
void CStreamKind<TEntity>::ForEachViewer(Entity* pEntity, ViewerCallback pfnCallback,
                                         void* pContext) {
    uint32_t nId = m_Hooks.pfnGetId(pEntity);
    if (!IsValidId(nId)) {
        return;
    }
    for (uint32_t nPlayerId = 0; nPlayerId < static_cast<uint32_t>(STREAM_MAX_PLAYERS);
         nPlayerId++) {
        CPlayer* pPlayer = m_pStreamer->GetPlayer(nPlayerId);
        // A streamed bit may outlast its player, so the slot must hold a player as well. The
        // callback's answer is ignored and cannot end the walk.
        if (pPlayer != nullptr && m_aStreamed[nPlayerId].Test(static_cast<int32_t>(nId))) {
            pfnCallback(pPlayer, pEntity, pContext);
        }
    }
}

// The life of the records of one display table (map markers, on-screen
// images, on-screen texts): N slots, each free or holding one record, and
// the order in which a record is created, replaced and destroyed.
//
// Destroy: the players that see the record are told first (withdraw), then
// the plugins get the deletion event while Get still finds the record; only
// then is the record unset. A plugin may act on the same index from inside
// that event: a second Destroy of a record being destroyed does nothing,
// and a record created there replaces the dying one, which the first Destroy
// then leaves alone (each store starts a new generation of the slot).
//
// Create: the caller builds the new record (its own copies of every text)
// before anything is destroyed, so a text argument that points into the old
// record stays valid; a record at the index is destroyed first, again after
// each deletion event that filled the index anew; then the record is stored,
// announced (sent to whoever must see it at once) and reported.
#pragma once

#include <cstdint>
#include <utility>

#include "server/entities/display_hooks.h"
#include "server/refcounter/entity_pool.h"

template <class TRecord, uint32_t N>
class CDisplayRecordSlots {
public:
    static constexpr uint32_t kCount = N;

    CDisplayRecordSlots(const DisplayHooks* pHooks, int32_t nKind)
        : m_pHooks(pHooks), m_nKind(nKind) {}
    CDisplayRecordSlots(const CDisplayRecordSlots&) = delete;
    CDisplayRecordSlots& operator=(const CDisplayRecordSlots&) = delete;

    const DisplayHooks* Hooks() const { return m_pHooks; }

    static bool IsIndex(uint32_t nIndex) { return nIndex < N; }

    // The record at the index, also while it is being destroyed; null for a
    // free slot or an index outside 0 to N - 1.
    TRecord* Get(uint32_t nIndex) {
        return IsIndex(nIndex) && m_aSlots[nIndex].bUsed ? &m_aSlots[nIndex].record : nullptr;
    }

    // The index a Create works on: the given one, or for -1 the lowest free
    // one (N when every slot holds a record); -1 when that is out of range.
    int32_t ChooseIndex(int32_t nIndex) const {
        if (nIndex == -1) {
            nIndex = static_cast<int32_t>(N);
            for (uint32_t i = 0; i < N; ++i) {
                if (!m_aSlots[i].bUsed) {
                    nIndex = static_cast<int32_t>(i);
                    break;
                }
            }
        }
        return IsIndex(static_cast<uint32_t>(nIndex)) ? nIndex : -1;
    }

    // withdraw(index, record) tells the players; it only sends.
    template <class Withdraw>
    void Destroy(uint32_t nIndex, Withdraw withdraw) {
        if (!IsIndex(nIndex) || !m_aSlots[nIndex].bUsed || m_aSlots[nIndex].bDying) {
            return;
        }
        Slot& slot = m_aSlots[nIndex];
        slot.bDying = true;
        const uint32_t nGeneration = slot.nGeneration;
        withdraw(nIndex, &slot.record);
        m_pHooks->poolChange.Raise(m_nKind, static_cast<int32_t>(nIndex), 1);
        if (slot.nGeneration == nGeneration) {
            slot.record = TRecord();
            slot.bUsed = false;
            slot.bDying = false;
        }
    }

    // announce(index, record) sends the new record to whoever must see it
    // at once; it only sends. Answers the index, or -1 (nothing changes).
    template <class Withdraw, class Announce>
    int32_t Create(int32_t nIndex, TRecord&& record, Withdraw withdraw, Announce announce) {
        const int32_t nAt = ChooseIndex(nIndex);
        if (nAt < 0) {
            return -1;
        }
        Slot& slot = m_aSlots[nAt];
        while (slot.bUsed && !slot.bDying) {
            Destroy(static_cast<uint32_t>(nAt), withdraw);
        }
        slot.record = std::move(record);
        slot.bUsed = true;
        slot.bDying = false;
        ++slot.nGeneration;
        announce(static_cast<uint32_t>(nAt), &slot.record);
        m_pHooks->poolChange.Raise(m_nKind, nAt, 0);
        return nAt;
    }

    // The sends of the show, hide and update operations. Each answers false,
    // sending nothing, for an index outside the table or a null player;
    // write(out, record) is given the record, or null where the index holds
    // none.

    // To one player whatever the index holds (for-one updates and hides).
    template <class Write>
    bool SendFor(uint32_t nIndex, CPlayer* pPlayer, ServerMessage nMessageId, Write write) {
        if (!IsIndex(nIndex) || pPlayer == nullptr) {
            return false;
        }
        SendDisplayMessage(m_pHooks, pPlayer, nMessageId,
                           [&](COutgoingMessage* out) { write(out, Get(nIndex)); });
        return true;
    }

    // To every player whatever the index holds (hides).
    template <class Write>
    bool SendForAll(uint32_t nIndex, ServerMessage nMessageId, Write write) {
        if (!IsIndex(nIndex)) {
            return false;
        }
        SendDisplayMessageToEach(m_pHooks, nMessageId,
                                 [&](COutgoingMessage* out) { write(out, Get(nIndex)); });
        return true;
    }

    // Shows: nothing is sent for an index without a record.
    template <class Write>
    bool ShowFor(uint32_t nIndex, CPlayer* pPlayer, ServerMessage nMessageId, Write write) {
        if (!IsIndex(nIndex) || pPlayer == nullptr) {
            return false;
        }
        if (const TRecord* pRecord = Get(nIndex)) {
            SendDisplayMessage(m_pHooks, pPlayer, nMessageId,
                               [&](COutgoingMessage* out) { write(out, pRecord); });
        }
        return true;
    }

    template <class Write>
    bool ShowForAll(uint32_t nIndex, ServerMessage nMessageId, Write write) {
        if (!IsIndex(nIndex)) {
            return false;
        }
        if (const TRecord* pRecord = Get(nIndex)) {
            SendDisplayMessageToEach(m_pHooks, nMessageId,
                                     [&](COutgoingMessage* out) { write(out, pRecord); });
        }
        return true;
    }

    // For-all updates: nothing for an index without a record; otherwise
    // store(record) keeps the new value and every player is told.
    template <class Store, class Write>
    bool UpdateForAll(uint32_t nIndex, ServerMessage nMessageId, Store store, Write write) {
        if (!IsIndex(nIndex)) {
            return false;
        }
        if (TRecord* pRecord = Get(nIndex)) {
            store(pRecord);
            SendDisplayMessageToEach(m_pHooks, nMessageId,
                                     [&](COutgoingMessage* out) { write(out, pRecord); });
        }
        return true;
    }

    // Every record in index order.
    template <class Fn>
    void ForEach(Fn fn) {
        for (uint32_t i = 0; i < N; ++i) {
            if (m_aSlots[i].bUsed) {
                fn(i, &m_aSlots[i].record);
            }
        }
    }

private:
    struct Slot {
        TRecord record;
        bool bUsed = false;
        bool bDying = false;
        uint32_t nGeneration = 0;
    };

    const DisplayHooks* m_pHooks;
    int32_t m_nKind;
    Slot m_aSlots[N];
};

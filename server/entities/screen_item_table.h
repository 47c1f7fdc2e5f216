// What the on-screen images and the on-screen texts share: their record
// slots, and the operations whose form is the same for both kinds. Destroy
// hides the item from all first; a show sends the whole record with the
// kind's show writer; a hide sends the kind's hide message; the flag update
// is message 232 for both. Each kind adds its Create and its own updates.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "server/entities/display_record_slots.h"

// A shown name or text travels as at most this many characters and a zero
// byte, its u8 length counting the zero.
constexpr uint32_t kMaxShownTextLength = 254;

// u8 n = length + 1 (at most 255), then the first n - 1 characters and a
// zero byte: the text of 226 and 233.
void WriteShownText(COutgoingMessage* out, const std::string& text);
// 227 and 234: u8 index.
void WriteScreenItemHide(COutgoingMessage* out, uint32_t index);
// 232: u8 index; u8 flag.
void WriteScreenItemFlag(COutgoingMessage* out, uint32_t index, uint8_t flag);

// Every operation that names an index or a player answers false, sending
// nothing, for an index outside the table or a null player; otherwise true.
// The For forms send to one player whatever the index holds; the ForAll
// forms do nothing for an index without an item.
template <class TRecord, uint32_t N>
class CScreenItemTable {
public:
    // The kind's show message: u8 index, then the whole record.
    using ShowWrite = void (*)(COutgoingMessage* out, uint32_t index, const TRecord& record);

    CScreenItemTable(const DisplayHooks* pHooks, int32_t nKind, ServerMessage nShow,
                     ServerMessage nHide, ShowWrite pfnShowWrite)
        : m_Slots(pHooks, nKind), m_nShow(nShow), m_nHide(nHide), m_pfnShowWrite(pfnShowWrite) {}

    // Hidden from all, reported (kind, index, 1), then unset.
    void Destroy(uint32_t index) {
        m_Slots.Destroy(index, [this](uint32_t at, const TRecord*) { HideFromAll(at); });
    }
    TRecord* Get(uint32_t index) { return m_Slots.Get(index); }

    // The show with the stored values; nothing for an index without an item.
    bool ShowTo(uint32_t index, CPlayer* pPlayer) {
        return m_Slots.ShowFor(index, pPlayer, m_nShow, ShowWriter(index));
    }
    bool ShowToAll(uint32_t index) { return m_Slots.ShowForAll(index, m_nShow, ShowWriter(index)); }
    bool HideFrom(uint32_t index, CPlayer* pPlayer) {
        return m_Slots.SendFor(index, pPlayer, m_nHide, HideWriter(index));
    }
    bool HideFromAll(uint32_t index) {
        return m_Slots.SendForAll(index, m_nHide, HideWriter(index));
    }
    bool SetFlagForAll(uint32_t index, uint8_t flag) {
        return UpdateForAll(
            index, ServerMessage::ScreenItemFlag, [&](TRecord* pRecord) { pRecord->nFlag = flag; },
            [&](COutgoingMessage* out) { WriteScreenItemFlag(out, index, flag); });
    }
    bool SetFlagFor(uint32_t index, uint8_t flag, CPlayer* pPlayer) {
        return UpdateFor(index, pPlayer, ServerMessage::ScreenItemFlag,
                         [&](COutgoingMessage* out) { WriteScreenItemFlag(out, index, flag); });
    }

protected:
    // The record at the index (or the lowest free one for -1), the item
    // there destroyed first; sends nothing and reports (kind, index, 0).
    int32_t Store(int32_t index, TRecord&& record) {
        return m_Slots.Create(
            index, std::move(record), [this](uint32_t at, const TRecord*) { HideFromAll(at); },
            [](uint32_t, const TRecord*) {});
    }

    // A value change for everybody: store(record) keeps it, write(out)
    // writes the message every player is told.
    template <class Store, class Write>
    bool UpdateForAll(uint32_t index, ServerMessage nMessageId, Store store, Write write) {
        return m_Slots.UpdateForAll(index, nMessageId, store,
                                    [&](COutgoingMessage* out, const TRecord*) { write(out); });
    }
    // A value change told to one player only; the record keeps its value.
    template <class Write>
    bool UpdateFor(uint32_t index, CPlayer* pPlayer, ServerMessage nMessageId, Write write) {
        return m_Slots.SendFor(index, pPlayer, nMessageId,
                               [&](COutgoingMessage* out, const TRecord*) { write(out); });
    }

private:
    auto ShowWriter(uint32_t index) const {
        return [this, index](COutgoingMessage* out, const TRecord* pRecord) {
            m_pfnShowWrite(out, index, *pRecord);
        };
    }
    static auto HideWriter(uint32_t index) {
        return [index](COutgoingMessage* out, const TRecord*) { WriteScreenItemHide(out, index); };
    }

    CDisplayRecordSlots<TRecord, N> m_Slots;
    ServerMessage m_nShow;
    ServerMessage m_nHide;
    ShowWrite m_pfnShowWrite;
};

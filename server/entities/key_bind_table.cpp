/*
 * Keeps the key bindings and brings the clients' copies in line with them. Set only marks a slot;
 * BroadcastChanges later sends the marked slots together, while ClearAll and SendAllTo send at
 * once. In the other direction, a client's key report is checked against the table and handed to
 * the press or release hook.
 */
#include "server/entities/key_bind_table.h"

namespace {

// Message 221: u8 count, then count entries (u8 slot, u8 on-release, the
// three keys' low bytes) of the slots for which include(bind) holds, in slot
// order. Answers the count.
template <class Include>
uint8_t WriteKeyBinds(COutgoingMessage* out, const KeyBind* aBinds, Include include) {
    // The count goes ahead of the entries, so one pass counts and a second writes; include must
    // answer the same in both. At most 50 slots are counted, so the first byte cannot be mistaken
    // for KEY_BINDS_CLEAR, 255. Two matching slots make 1 + 2 * 5 = 11 bytes.
    uint8_t count = 0;
    for (uint32_t slot = 0; slot < kKeyBindCount; ++slot) {
        if (include(aBinds[slot])) {
            ++count;
        }
    }
    out->Write(count);
    for (uint32_t slot = 0; slot < kKeyBindCount; ++slot) {
        const KeyBind& bind = aBinds[slot];
        if (!include(bind)) {
            continue;
        }
        out->Write(static_cast<uint8_t>(slot));
        out->Write(bind.bOnRelease);
        out->Write(static_cast<uint8_t>(bind.nKey1));
        out->Write(static_cast<uint8_t>(bind.nKey2));
        out->Write(static_cast<uint8_t>(bind.nKey3));
    }
    return count;
}

}  // namespace

void WriteKeyBindsClear(COutgoingMessage* out) {
    out->Write(KEY_BINDS_CLEAR);
}

bool CKeyBindTable::Set(uint32_t slot, bool onRelease, int32_t key1, int32_t key2, int32_t key3) {
    if (slot >= kKeyBindCount) {
        return false;
    }
    KeyBind& bind = m_aBinds[slot];
    bind.bOnRelease = onRelease ? 1 : 0;
    bind.nKey1 = static_cast<uint32_t>(key1);
    bind.nKey2 = static_cast<uint32_t>(key2);
    bind.nKey3 = static_cast<uint32_t>(key3);
    // Marked for a removal too: BroadcastChanges picks entries by this flag and not by IsBound, so
    // a freed slot goes out with zero keys.
    bind.bDirty = 1;
    m_bChanged = true;
    return true;
}

// The slot is not reserved: until Set gives it a key, the next call answers the same one.
int32_t CKeyBindTable::GetFreeSlot() const {
    for (uint32_t slot = 0; slot < kKeyBindCount; ++slot) {
        if (!m_aBinds[slot].IsBound()) {
            return static_cast<int32_t>(slot);
        }
    }
    return -1;
}

bool CKeyBindTable::Get(uint32_t slot, KeyBind* out) const {
    if (slot >= kKeyBindCount) {
        // bDirty of out is left as it was here, while a valid slot copies it with the rest.
        out->bOnRelease = 0;
        out->nKey1 = out->nKey2 = out->nKey3 = 0;
        return false;
    }
    *out = m_aBinds[slot];
    return true;
}

void CKeyBindTable::ClearAll() {
    for (KeyBind& bind : m_aBinds) {
        bind = KeyBind();
    }
    // Changes still waiting are dropped along with their dirty flags, since the clear form sent
    // below covers them.
    m_bChanged = false;
    COutgoingMessage message(ServerMessage::KeyBinds);
    WriteKeyBindsClear(&message);
    m_pHooks->pNetwork->SendToAll(message);
}

bool CKeyBindTable::AnyBound() const {
    for (const KeyBind& bind : m_aBinds) {
        if (bind.IsBound()) {
            return true;
        }
    }
    return false;
}

void CKeyBindTable::SendAllTo(CPlayer* pPlayer) {
    if (pPlayer == nullptr || !AnyBound()) {
        return;
    }
    COutgoingMessage message(ServerMessage::KeyBinds);
    // The dirty flags stay untouched, so a change still waiting goes to this player again with the
    // next broadcast.
    WriteKeyBinds(&message, m_aBinds, [](const KeyBind& bind) { return bind.IsBound(); });
    SendDisplayMessage(m_pHooks, pPlayer, message);
}

void CKeyBindTable::BroadcastChanges() {
    if (!m_bChanged) {
        return;
    }
    m_bChanged = false;
    COutgoingMessage message(ServerMessage::KeyBinds);
    // Each dirty flag is cleared once its entry is written.
    uint8_t count =
        WriteKeyBinds(&message, m_aBinds, [](const KeyBind& bind) { return bind.bDirty != 0; });
    for (KeyBind& bind : m_aBinds) {
        bind.bDirty = 0;
    }
    if (count > 0) {
        m_pHooks->pNetwork->SendToAll(message);
    }
}

bool CKeyBindTable::OnKeyEvent(uint8_t playerId, uint8_t slot, uint8_t down) {
    return OnPlayerKeyEvent(m_pHooks->GetPlayer(playerId), slot, down);
}

bool CKeyBindTable::OnPlayerKeyEvent(CPlayer* pPlayer, uint8_t slot, uint8_t down) {
    // The slot of a client's report can be anything up to 255, so the range test has to come
    // before the array is indexed.
    if (pPlayer == nullptr || slot >= kKeyBindCount || !m_aBinds[slot].IsBound()) {
        return false;
    }
    if (down == 1) {
        m_pHooks->pfnKeyBindDown(pPlayer, slot);
        return true;
    }
    if (m_aBinds[slot].bOnRelease == 0) {
        return false;
    }
    m_pHooks->pfnKeyBindUp(pPlayer, slot);
    return true;
}

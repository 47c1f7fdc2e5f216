#include "server/entities/channel_table.h"

#include <cstring>
#include <utility>

#include "server/net/wire.h"
#include "server/refcounter/entity_pool.h"
#include "shared/text_routines.h"

namespace {

std::unique_ptr<char[]> CopyText(const char* text) {
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}

}  // namespace

void WriteChannelEntrySet(COutgoingMessage* out, uint32_t id, const ChannelEntry& entry) {
    out->Write(static_cast<uint8_t>(id));
    WriteText8(out->Stream(), entry.pText.get(), kMaxSentChannelTextLength);
    WriteText8(out->Stream(), entry.szName, kChannelNameSize - 1);
    out->Write(entry.nFlag != 0);
}

void WriteChannelEntryUnset(COutgoingMessage* out, uint32_t id) {
    out->Write(static_cast<uint8_t>(id));
    out->Write(static_cast<uint8_t>(0));
    out->Write(static_cast<uint8_t>(0));
    out->Write(false);
}

void CChannelTable::Set(uint32_t id, const char* name, const char* text, uint8_t flag) {
    if (!IsChannelId(id)) {
        return;
    }
    if (name == nullptr || text == nullptr) {
        Remove(id);
        return;
    }
    // Both texts are copied before the entry changes: either may be the
    // entry's own copy.
    std::unique_ptr<char[]> newText = CopyText(text);
    char szName[kChannelNameSize];
    SafeStrCopy(szName, name, sizeof(szName));
    ChannelEntry& entry = Entry(id);
    std::swap(entry.pText, newText);
    std::memcpy(entry.szName, szName, sizeof(szName));
    entry.nFlag = flag != 0 ? 1 : 0;
    entry.bDying = false;
    ++entry.nGeneration;
    newText.reset();  // the old text, freed only once the new one is in place
    Send(nullptr, id);
    m_pHooks->poolChange.Raise(POOL_KIND_CHANNEL_ENTRY, static_cast<int32_t>(id - kFirstChannelId),
                               0);
}

void CChannelTable::Remove(uint32_t id) {
    if (!IsChannelId(id) || Entry(id).pText == nullptr || Entry(id).bDying) {
        return;
    }
    ChannelEntry& entry = Entry(id);
    entry.bDying = true;
    const uint32_t nGeneration = entry.nGeneration;
    COutgoingMessage message(ServerMessage::ChannelEntryUpdate);
    WriteChannelEntryUnset(&message, id);
    m_pHooks->pNetwork->SendToAll(message);
    m_pHooks->poolChange.Raise(POOL_KIND_CHANNEL_ENTRY, static_cast<int32_t>(id - kFirstChannelId),
                               1);
    // A plugin may have set the entry anew from inside the event.
    if (entry.nGeneration == nGeneration) {
        entry.pText.reset();
        entry.szName[0] = '\0';
        entry.nFlag = 0;
        entry.bDying = false;
    }
}

const ChannelEntry* CChannelTable::Get(uint32_t id) const {
    if (!IsChannelId(id)) {
        return nullptr;
    }
    const ChannelEntry& entry = m_aEntries[id - kFirstChannelId];
    return entry.pText != nullptr ? &entry : nullptr;
}

void CChannelTable::SendAllTo(CPlayer* pPlayer) {
    if (pPlayer == nullptr) {
        return;
    }
    for (uint32_t id = kFirstChannelId; id <= kLastChannelId; ++id) {
        if (Get(id) != nullptr) {
            Send(pPlayer, id);
        }
    }
}

void CChannelTable::Send(CPlayer* pPlayer, uint32_t id) {
    if (!IsChannelId(id)) {
        return;
    }
    COutgoingMessage message(ServerMessage::ChannelEntryUpdate);
    const ChannelEntry* pEntry = Get(id);
    if (pEntry != nullptr) {
        WriteChannelEntrySet(&message, id, *pEntry);
    } else {
        WriteChannelEntryUnset(&message, id);
    }
    if (pPlayer != nullptr) {
        SendDisplayMessage(m_pHooks, pPlayer, message);
    } else {
        m_pHooks->pNetwork->SendToAll(message);
    }
}

// The channel table: 20 entries with ids 11 to 30 (the channel numbers above
// the ten that need no entry), each a name, a text and a flag, that every
// player receives when it is set or removed and at its join.
#pragma once

#include <cstdint>
#include <memory>

#include "server/entities/display_hooks.h"

constexpr uint32_t kFirstChannelId = 11;
constexpr uint32_t kLastChannelId = 30;
constexpr uint32_t kChannelEntryCount = kLastChannelId - kFirstChannelId + 1;
constexpr uint32_t kChannelNameSize = 24;
// A longer text is sent cut to this many bytes; the entry keeps it whole.
constexpr uint32_t kMaxSentChannelTextLength = 255;

struct ChannelEntry {
    char szName[kChannelNameSize] = {};  // at most 23 characters
    std::unique_ptr<char[]> pText;       // the entry's own copy; null while unset
    uint8_t nFlag = 0;                   // 0 or 1
    bool bDying = false;                 // its removal is being reported
    uint32_t nGeneration = 0;            // a new one at every set
};

// 225 of a set entry: u8 id; u8 t; t bytes of the text; u8 m; m bytes of the
// name; one bit, the flag, directly after the last byte.
void WriteChannelEntrySet(COutgoingMessage* out, uint32_t id, const ChannelEntry& entry);
// 225 of an unset entry: u8 id; u8 0; u8 0; one bit 0.
void WriteChannelEntryUnset(COutgoingMessage* out, uint32_t id);

class CChannelTable {
public:
    explicit CChannelTable(const DisplayHooks* pHooks) : m_pHooks(pHooks) {}
    CChannelTable(const CChannelTable&) = delete;
    CChannelTable& operator=(const CChannelTable&) = delete;

    static bool IsChannelId(uint32_t id) { return id >= kFirstChannelId && id <= kLastChannelId; }

    // Ids outside 11 to 30: nothing. A null name or text acts as Remove.
    // Otherwise the entry is stored (a set entry is replaced), sent to every
    // connection and reported (4, id - 11, 0); a replacement raises no
    // deletion event.
    void Set(uint32_t id, const char* name, const char* text, uint8_t flag);
    // An entry that is set: the unset form to every connection, then
    // (4, id - 11, 1) while the entry is still set, then it is unset.
    void Remove(uint32_t id);
    // The entry of a set id, else null.
    const ChannelEntry* Get(uint32_t id) const;
    // 225 for every set entry, in id order.
    void SendAllTo(CPlayer* pPlayer);
    // 225 of the entry in its current state, to the player, or to every
    // connection for null.
    void Send(CPlayer* pPlayer, uint32_t id);

private:
    ChannelEntry& Entry(uint32_t id) { return m_aEntries[id - kFirstChannelId]; }

    const DisplayHooks* m_pHooks;
    ChannelEntry m_aEntries[kChannelEntryCount];
};

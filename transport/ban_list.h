// The peer's list of banned IPv4 address texts. Entries are dotted texts of
// at most 15 characters that may end in a "*" wildcard; each has an expiry,
// or none. The network thread tests every incoming datagram's sender against
// it while the application adds and removes entries, hence the lock.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "transport/rak_net_types.h"

namespace RakNet {

class BanList {
public:
    static const size_t kMaxEntryLength = 15;

    // milliseconds 0 bans for good; adding an existing text only updates
    // its expiry. Empty texts and texts over 15 characters are ignored.
    void Add(const char* ip, TimeMS milliseconds, TimeMS now);
    void Remove(const char* ip);
    void Clear();
    // Drops expired entries first, then matches ip against every entry.
    bool IsBanned(const char* ip, TimeMS now);
    // Cheap test for the datagram path, so an empty list costs no lock.
    bool IsEmpty() const { return m_nCount.load(std::memory_order_relaxed) == 0; }

    // Entry text against an address text: equal, or equal up to a "*" in
    // the entry at a point where neither text has ended.
    static bool Matches(const char* entry, const char* ip);

private:
    struct Entry {
        std::string m_szText;
        bool m_bForever = true;
        TimeMS m_nExpires = 0;
    };

    void DropExpiredLocked(TimeMS now);

    std::mutex m_Lock;
    std::vector<Entry> m_aEntries;
    std::atomic<size_t> m_nCount{0};
};

}  // namespace RakNet

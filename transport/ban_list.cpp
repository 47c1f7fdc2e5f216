/*
 * Keeps a mutex-guarded vector of address texts and tells whether a given address matches one of
 * them. Expired entries leave when IsBanned runs: it purges under the lock before it scans. Each
 * change to the vector is followed, still under the lock, by storing its size in an atomic count,
 * which lets IsBanned return without locking while the list is empty.
 */
#include "transport/ban_list.h"

#include <cstring>

namespace RakNet {

void BanList::Add(const char* ip, TimeMS milliseconds, TimeMS now) {
    if (ip == nullptr) {
        return;
    }
    // The scan stops after 16 characters, enough to tell that a text is too long.
    size_t length = strnlen(ip, kMaxEntryLength + 1);
    if (length == 0 || length > kMaxEntryLength) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    Entry* target = nullptr;
    for (Entry& e : m_aEntries) {
        if (e.m_szText == ip) {
            target = &e;
            break;
        }
    }
    if (target == nullptr) {
        m_aEntries.push_back(Entry());
        target = &m_aEntries.back();
        target->m_szText.assign(ip, length);
    }
    target->m_bForever = milliseconds == 0;
    target->m_nExpires = now + milliseconds;
    m_nCount.store(m_aEntries.size(), std::memory_order_relaxed);
}

void BanList::Remove(const char* ip) {
    if (ip == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    for (size_t i = 0; i < m_aEntries.size(); ++i) {
        if (m_aEntries[i].m_szText == ip) {
            m_aEntries.erase(m_aEntries.begin() + i);
            break;
        }
    }
    m_nCount.store(m_aEntries.size(), std::memory_order_relaxed);
}

void BanList::Clear() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_aEntries.clear();
    m_nCount.store(0, std::memory_order_relaxed);
}

bool BanList::Matches(const char* entry, const char* ip) {
    size_t i = 0;
    for (;; ++i) {
        if (entry[i] == ip[i]) {
            if (entry[i] == '\0') {
                return true;
            }
            continue;
        }
        // The wildcard stands for a non-empty remainder of the address.
        return entry[i] == '*' && ip[i] != '\0';
    }
}

// The caller must hold m_Lock. An entry goes at its exact expiry tick: a difference of -1 keeps
// it, 0 drops it.
void BanList::DropExpiredLocked(TimeMS now) {
    for (size_t i = 0; i < m_aEntries.size();) {
        const Entry& e = m_aEntries[i];
        // Signed difference, so a wrapping tick counter still expires bans.
        if (!e.m_bForever && static_cast<int32_t>(now - e.m_nExpires) >= 0) {
            m_aEntries.erase(m_aEntries.begin() + i);
        } else {
            ++i;
        }
    }
    m_nCount.store(m_aEntries.size(), std::memory_order_relaxed);
}

bool BanList::IsBanned(const char* ip, TimeMS now) {
    if (ip == nullptr || IsEmpty()) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    DropExpiredLocked(now);
    for (const Entry& e : m_aEntries) {
        if (Matches(e.m_szText.c_str(), ip)) {
            return true;
        }
    }
    return false;
}

}  // namespace RakNet

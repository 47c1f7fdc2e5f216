/*
 * Tracks running pushes in one vector kept in the order they began. Begin appends, searches run
 * from the front and removals keep the order of the rest, so the first match is the oldest push.
 * Reports name an address, which is turned into a player key; counting and ending all sets then
 * work by that key.
 */
#include "server/net/download_tracker.h"

#include <algorithm>

bool CDownloadTracker::Begin(uint32_t playerKey, uint16_t setId,
                             const RakNet::SystemAddress& address) {
    if (GetOutstanding(playerKey) >= MAX_OUTSTANDING_SETS) {
        return false;
    }
    m_aPushes.push_back({playerKey, setId, address});
    return true;
}

std::vector<CDownloadTracker::Push>::iterator CDownloadTracker::FindOldest(
    const RakNet::SystemAddress& address, bool bSetGiven, uint16_t setId) {
    return std::find_if(m_aPushes.begin(), m_aPushes.end(), [&](const Push& push) {
        return push.address == address && (!bSetGiven || push.nSetId == setId);
    });
}

uint32_t CDownloadTracker::Complete(const RakNet::SystemAddress& address, uint16_t setId,
                                    bool* last) {
    *last = false;
    auto it = FindOldest(address, true, setId);
    if (it == m_aPushes.end()) {
        return 0;
    }
    // The key is copied first, as erasing invalidates the iterator.
    uint32_t nKey = it->nKey;
    m_aPushes.erase(it);
    *last = GetOutstanding(nKey) == 0;
    return nKey;
}

// The address only picks the player: all pushes under that key end, including those to other sets.
// The key is read before EndAll moves the elements.
uint32_t CDownloadTracker::EndAllOf(std::vector<Push>::iterator it) {
    if (it == m_aPushes.end()) {
        return 0;
    }
    uint32_t nKey = it->nKey;
    EndAll(nKey);
    return nKey;
}

uint32_t CDownloadTracker::EndAllAt(const RakNet::SystemAddress& address) {
    return EndAllOf(FindOldest(address, false, 0));
}

uint32_t CDownloadTracker::EndAllAt(const RakNet::SystemAddress& address, uint16_t setId) {
    return EndAllOf(FindOldest(address, true, setId));
}

bool CDownloadTracker::EndAll(uint32_t playerKey) {
    // remove_if shifts the kept pushes forward in order; its result differs from end() only if
    // something matched, so bAny is taken before the erase.
    auto end = std::remove_if(m_aPushes.begin(), m_aPushes.end(),
                              [playerKey](const Push& push) { return push.nKey == playerKey; });
    bool bAny = end != m_aPushes.end();
    m_aPushes.erase(end, m_aPushes.end());
    return bAny;
}

int CDownloadTracker::GetOutstanding(uint32_t playerKey) const {
    return static_cast<int>(
        std::count_if(m_aPushes.begin(), m_aPushes.end(),
                      [playerKey](const Push& push) { return push.nKey == playerKey; }));
}

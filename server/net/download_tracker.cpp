#include "server/net/download_tracker.h"

namespace {

int SlotOf(uint32_t playerKey) {
    return static_cast<int>(playerKey & 0xFF);
}

}  // namespace

CDownloadTracker::SlotSets* CDownloadTracker::Claim(uint32_t playerKey) {
    int nSlot = SlotOf(playerKey);
    if (nSlot >= SLOTS) {
        return nullptr;
    }
    SlotSets* pSets = &m_aSlots[nSlot];
    if (pSets->nKey != playerKey) {
        *pSets = SlotSets();
        pSets->nKey = playerKey;
    }
    return pSets;
}

const CDownloadTracker::SlotSets* CDownloadTracker::Find(uint32_t playerKey) const {
    int nSlot = SlotOf(playerKey);
    if (nSlot >= SLOTS || m_aSlots[nSlot].nKey != playerKey) {
        return nullptr;
    }
    return &m_aSlots[nSlot];
}

bool CDownloadTracker::Begin(uint32_t playerKey, uint16_t setId) {
    SlotSets* pSets = Claim(playerKey);
    if (pSets == nullptr || pSets->nCount >= MAX_OUTSTANDING_SETS) {
        return false;
    }
    pSets->anSetIds[pSets->nCount++] = setId;
    return true;
}

bool CDownloadTracker::Complete(uint32_t playerKey, uint16_t setId) {
    SlotSets* pSets = Find(playerKey);
    if (pSets == nullptr) {
        return false;
    }
    for (int i = 0; i < pSets->nCount; i++) {
        if (pSets->anSetIds[i] == setId) {
            // A client may reuse a set id while the earlier set is still
            // out; each notice ends one of them.
            pSets->anSetIds[i] = pSets->anSetIds[--pSets->nCount];
            return pSets->nCount == 0;
        }
    }
    return false;
}

bool CDownloadTracker::EndAll(uint32_t playerKey) {
    SlotSets* pSets = Find(playerKey);
    if (pSets == nullptr || pSets->nCount == 0) {
        return false;
    }
    pSets->nCount = 0;
    return true;
}

int CDownloadTracker::GetOutstanding(uint32_t playerKey) const {
    const SlotSets* pSets = Find(playerKey);
    return pSets != nullptr ? pSets->nCount : 0;
}

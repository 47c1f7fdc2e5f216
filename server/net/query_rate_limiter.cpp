#include "server/net/query_rate_limiter.h"

namespace {

const uint32_t MILLI = 1000;

uint32_t HashAddress(uint32_t address) {
    uint32_t h = address * 2654435761u;
    return h >> 24;
}

}  // namespace

CQueryRateLimiter::CQueryRateLimiter() {
    for (Bucket& bucket : m_aBuckets) {
        bucket = Bucket{0, 0, false, 0};
    }
    m_Global = Bucket{GLOBAL_BURST * MILLI, 0, false, 0};
}

void CQueryRateLimiter::Refill(Bucket* pBucket, uint32_t now, uint32_t burst, uint32_t perSecond) {
    uint32_t nElapsed = now - pBucket->nLastRefill;
    // A long pause fills the bucket anyway; capping keeps the product small.
    if (nElapsed > 10 * MILLI) {
        nElapsed = 10 * MILLI;
    }
    uint32_t nTokens = pBucket->nTokens + nElapsed * perSecond;
    pBucket->nTokens = nTokens > burst * MILLI ? burst * MILLI : nTokens;
    pBucket->nLastRefill = now;
}

CQueryRateLimiter::Bucket* CQueryRateLimiter::FindBucket(uint32_t address, uint32_t now) {
    uint32_t nStart = HashAddress(address);
    Bucket* pOldest = nullptr;
    for (int i = 0; i < PROBE_LENGTH; i++) {
        Bucket* pBucket = &m_aBuckets[(nStart + i) % TABLE_SIZE];
        if (pBucket->bInUse && pBucket->nAddress == address) {
            return pBucket;
        }
        if (!pBucket->bInUse) {
            pOldest = pBucket;
            break;
        }
        if (!pOldest || now - pBucket->nLastRefill > now - pOldest->nLastRefill) {
            pOldest = pBucket;
        }
    }
    // A new source, or one that takes over the longest-idle bucket nearby:
    // it starts with a full burst, which the global bucket still bounds.
    *pOldest = Bucket{SOURCE_BURST * MILLI, now, true, address};
    return pOldest;
}

bool CQueryRateLimiter::Allow(uint32_t address, uint32_t now) {
    Refill(&m_Global, now, GLOBAL_BURST, GLOBAL_PER_SECOND);
    Bucket* pSource = FindBucket(address, now);
    Refill(pSource, now, SOURCE_BURST, SOURCE_PER_SECOND);
    if (pSource->nTokens < MILLI || m_Global.nTokens < MILLI) {
        return false;
    }
    pSource->nTokens -= MILLI;
    m_Global.nTokens -= MILLI;
    return true;
}

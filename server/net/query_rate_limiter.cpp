#include "server/net/query_rate_limiter.h"

#include <chrono>
#include <random>

namespace {

const uint32_t MILLI = 1000;
const uint32_t OPEN_BURST = CQueryRateLimiter::GLOBAL_BURST - CQueryRateLimiter::RESERVED_BURST;
const uint32_t OPEN_PER_SECOND =
    CQueryRateLimiter::GLOBAL_PER_SECOND - CQueryRateLimiter::RESERVED_PER_SECOND;
// A long pause fills any bucket anyway; capping keeps the product small.
const uint32_t MAX_REFILL_MS = 10 * MILLI;

// Not cryptography: it only has to keep the slot of an address unknown to
// anyone who does not know the seed.
uint32_t KeyedHash(uint64_t seed, uint32_t address) {
    uint64_t h = (seed ^ address) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

uint64_t SystemRandomSecret() {
    try {
        std::random_device source;
        return static_cast<uint64_t>(source()) << 32 ^ source();
    } catch (...) {
        // No random source: the clock is a poor secret, but still not one
        // an outsider can read off the code.
        return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

uint32_t TokensAfter(const uint32_t tokens, uint32_t elapsed, uint32_t burst, uint32_t perSecond) {
    if (elapsed > MAX_REFILL_MS) {
        elapsed = MAX_REFILL_MS;
    }
    uint32_t nTokens = tokens + elapsed * perSecond;
    return nTokens > burst * MILLI ? burst * MILLI : nTokens;
}

}  // namespace

CQueryRateLimiter::CQueryRateLimiter() : CQueryRateLimiter(SystemRandomSecret()) {}

CQueryRateLimiter::CQueryRateLimiter(uint64_t secret)
    : m_Sources{m_aBuckets, TABLE_SIZE, secret},
      m_KnownTable{m_aKnown, KNOWN_TABLE_SIZE, secret * 0x9E3779B97F4A7C15ull + 1},
      m_bRefusedEver(false),
      m_nLastRefusal(0),
      m_nFloodStart(0) {
    for (Bucket& bucket : m_aBuckets) {
        bucket = Bucket{0, 0, 0, 0, false, false};
    }
    for (Bucket& bucket : m_aKnown) {
        bucket = Bucket{0, 0, 0, 0, false, false};
    }
    m_Open = Bucket{OPEN_BURST * MILLI, 0, 0, 0, true, false};
    m_Reserved = Bucket{RESERVED_BURST * MILLI, 0, 0, 0, true, false};
}

void CQueryRateLimiter::Refill(Bucket* pBucket, uint32_t now, uint32_t burst, uint32_t perSecond) {
    pBucket->nTokens = TokensAfter(pBucket->nTokens, now - pBucket->nLastRefill, burst, perSecond);
    pBucket->nLastRefill = now;
}

uint32_t CQueryRateLimiter::Slot(const Table& table, uint32_t address) const {
    return KeyedHash(table.nSeed, address) % table.nSize;
}

// Every bucket of the address's window is looked at: a freed bucket may
// sit before the address's own.
CQueryRateLimiter::Bucket* CQueryRateLimiter::Find(const Table& table, uint32_t address) const {
    uint32_t nStart = Slot(table, address);
    for (int i = 0; i < PROBE_LENGTH; i++) {
        Bucket* pBucket = &table.pBuckets[(nStart + i) % table.nSize];
        if (pBucket->bInUse && pBucket->nAddress == address) {
            return pBucket;
        }
    }
    return nullptr;
}

// A bucket for an address that has none: a free one starts full; one taken
// over must have refilled completely (its owner loses nothing it would not
// have had anyway), the longest idle first, and starts with one token.
CQueryRateLimiter::Bucket* CQueryRateLimiter::Claim(const Table& table, uint32_t address,
                                                    uint32_t now) {
    uint32_t nStart = Slot(table, address);
    Bucket* pIdlest = nullptr;
    for (int i = 0; i < PROBE_LENGTH; i++) {
        Bucket* pBucket = &table.pBuckets[(nStart + i) % table.nSize];
        if (!pBucket->bInUse) {
            *pBucket = Bucket{SOURCE_BURST * MILLI, now, 0, address, true, false};
            return pBucket;
        }
        uint32_t nIdle = now - pBucket->nLastRefill;
        bool bFull = TokensAfter(pBucket->nTokens, nIdle, SOURCE_BURST, SOURCE_PER_SECOND) ==
                     SOURCE_BURST * MILLI;
        if (bFull && (!pIdlest || nIdle > now - pIdlest->nLastRefill)) {
            pIdlest = pBucket;
        }
    }
    if (pIdlest) {
        *pIdlest = Bucket{MILLI, now, 0, address, true, false};
    }
    return pIdlest;
}

bool CQueryRateLimiter::IsFlooding(uint32_t now) const {
    return m_bRefusedEver && now - m_nLastRefusal < FLOOD_CALM_MS;
}

bool CQueryRateLimiter::WasAnsweredBeforeFlood(const Bucket& bucket, uint32_t now) const {
    if (!bucket.bAnsweredCalm) {
        return false;
    }
    uint32_t nUntil = IsFlooding(now) ? m_nFloodStart : now;
    int32_t nBefore = static_cast<int32_t>(nUntil - bucket.nFirstAnswer);
    return nBefore >= static_cast<int32_t>(KNOWN_AFTER_MS);
}

// The address's bucket among the known ones; a connected player, or an
// address answered long enough before any flood, moves there with the
// tokens it has. Null when the address is not known (or no room is left).
CQueryRateLimiter::Bucket* CQueryRateLimiter::FindKnown(uint32_t address, uint32_t now,
                                                        bool bConnectedPlayer) {
    Bucket* pKnown = Find(m_KnownTable, address);
    if (pKnown) {
        return pKnown;
    }
    Bucket* pSource = Find(m_Sources, address);
    if (!bConnectedPlayer && !(pSource && WasAnsweredBeforeFlood(*pSource, now))) {
        return nullptr;
    }
    pKnown = Claim(m_KnownTable, address, now);
    if (pKnown && pSource) {
        pKnown->nTokens = pSource->nTokens;
        pKnown->nLastRefill = pSource->nLastRefill;
        pSource->bInUse = false;
    }
    return pKnown;
}

// Known addresses spend the reserve first, then the open part, which is
// all that everyone else has. A reply the open part must refuse marks a
// flood.
bool CQueryRateLimiter::TakeGlobalToken(bool bKnown, uint32_t now) {
    Refill(&m_Open, now, OPEN_BURST, OPEN_PER_SECOND);
    Refill(&m_Reserved, now, RESERVED_BURST, RESERVED_PER_SECOND);
    if (bKnown && m_Reserved.nTokens >= MILLI) {
        m_Reserved.nTokens -= MILLI;
        return true;
    }
    if (m_Open.nTokens >= MILLI) {
        m_Open.nTokens -= MILLI;
        return true;
    }
    if (!IsFlooding(now)) {
        m_nFloodStart = now;
    }
    m_bRefusedEver = true;
    m_nLastRefusal = now;
    return false;
}

bool CQueryRateLimiter::Allow(uint32_t address, uint32_t now, bool bConnectedPlayer) {
    Bucket* pKnown = FindKnown(address, now, bConnectedPlayer);
    Bucket* pBucket = pKnown;
    if (!pBucket) {
        pBucket = Find(m_Sources, address);
    }
    if (!pBucket) {
        pBucket = Claim(m_Sources, address, now);
    }
    if (!pBucket) {
        return false;
    }
    Refill(pBucket, now, SOURCE_BURST, SOURCE_PER_SECOND);
    if (pBucket->nTokens < MILLI || !TakeGlobalToken(pKnown || bConnectedPlayer, now)) {
        return false;
    }
    pBucket->nTokens -= MILLI;
    bool bStale = static_cast<int32_t>(now - pBucket->nFirstAnswer) < 0;
    if (!pKnown && (!pBucket->bAnsweredCalm || bStale) && !IsFlooding(now)) {
        pBucket->bAnsweredCalm = true;
        pBucket->nFirstAnswer = now;
    }
    return true;
}

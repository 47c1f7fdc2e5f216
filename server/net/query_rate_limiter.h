#pragma once

#include <cstdint>

// Query replies are larger than the requests, so a spoofed source address
// could use the server as a reflector. This keeps a small token bucket per
// IPv4 source and one for all replies together; a reply goes out only when
// both have a token. Time is passed in as millisecond ticks, compared by
// their difference. Used from the one thread that receives datagrams.
class CQueryRateLimiter {
public:
    static constexpr int TABLE_SIZE = 256;
    static constexpr int PROBE_LENGTH = 8;
    // Per source: a burst of 4 replies, refilled at 4 per second.
    static constexpr uint32_t SOURCE_BURST = 4;
    static constexpr uint32_t SOURCE_PER_SECOND = 4;
    // All sources together.
    static constexpr uint32_t GLOBAL_BURST = 400;
    static constexpr uint32_t GLOBAL_PER_SECOND = 400;

    CQueryRateLimiter();

    // True when a reply to address may be sent at tick now; takes a token.
    bool Allow(uint32_t address, uint32_t now);

private:
    // Tokens are kept in thousandths so that refills need no division.
    struct Bucket {
        uint32_t nTokens;
        uint32_t nLastRefill;
        bool bInUse;
        uint32_t nAddress;
    };

    static void Refill(Bucket* pBucket, uint32_t now, uint32_t burst, uint32_t perSecond);
    Bucket* FindBucket(uint32_t address, uint32_t now);

    Bucket m_aBuckets[TABLE_SIZE];
    Bucket m_Global;
};

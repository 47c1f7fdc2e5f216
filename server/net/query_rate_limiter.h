#pragma once

#include <cstdint>

// Query replies are larger than the requests, so a spoofed source address
// could use the server as a reflector. This keeps a token bucket per IPv4
// source and a budget for all replies together; a reply goes out only when
// both have a token. Time is passed in as millisecond ticks, compared by
// their difference. Used from the one thread that receives datagrams.
//
// The rules it keeps whatever an attacker sends:
// - No address gets more than its burst plus its rate. A bucket is only
//   taken over once it has refilled completely (it then holds nothing an
//   attacker could reset), the newcomer starting with one token; when no
//   bucket near its place may be taken over, the newcomer is not answered.
// - Where an address sits in the tables follows from a hash keyed with a
//   secret chosen at start-up, so nobody outside can aim decoys at it.
// - All replies together stay within the global budget. Part of it is
//   reserved for known addresses: connected players, and addresses that
//   were answered at least KNOWN_AFTER_MS before a flood began (or, without
//   a flood, that long before they ask again). Everyone else shares the
//   open part, so a flood from many addresses exhausts only that.
class CQueryRateLimiter {
public:
    static constexpr int TABLE_SIZE = 4096;
    static constexpr int KNOWN_TABLE_SIZE = 1024;
    static constexpr int PROBE_LENGTH = 8;
    // Per source: a burst of 4 replies, refilled at 4 per second.
    static constexpr uint32_t SOURCE_BURST = 4;
    static constexpr uint32_t SOURCE_PER_SECOND = 4;
    // All sources together.
    static constexpr uint32_t GLOBAL_BURST = 400;
    static constexpr uint32_t GLOBAL_PER_SECOND = 400;
    // The part of the global budget kept for known addresses.
    static constexpr uint32_t RESERVED_BURST = 200;
    static constexpr uint32_t RESERVED_PER_SECOND = 200;
    // A flood lasts from the first reply the open part had to refuse until
    // it has refused none for FLOOD_CALM_MS.
    static constexpr uint32_t FLOOD_CALM_MS = 10000;
    static constexpr uint32_t KNOWN_AFTER_MS = 1000;

    // The table secret comes from the system's random source.
    CQueryRateLimiter();
    explicit CQueryRateLimiter(uint64_t secret);

    // True when a reply to address may be sent at tick now; takes a token.
    // bConnectedPlayer: the address is that of a connected player.
    bool Allow(uint32_t address, uint32_t now, bool bConnectedPlayer = false);

private:
    // Tokens are kept in thousandths so that refills need no division.
    struct Bucket {
        uint32_t nTokens;
        uint32_t nLastRefill;
        uint32_t nFirstAnswer;  // when it was first answered outside a flood
        uint32_t nAddress;
        bool bInUse;
        bool bAnsweredCalm;  // nFirstAnswer is set
    };
    struct Table {
        Bucket* pBuckets;
        uint32_t nSize;
        uint64_t nSeed;
    };

    static void Refill(Bucket* pBucket, uint32_t now, uint32_t burst, uint32_t perSecond);
    uint32_t Slot(const Table& table, uint32_t address) const;
    Bucket* Find(const Table& table, uint32_t address) const;
    Bucket* Claim(const Table& table, uint32_t address, uint32_t now);
    Bucket* FindKnown(uint32_t address, uint32_t now, bool bConnectedPlayer);
    bool IsFlooding(uint32_t now) const;
    bool WasAnsweredBeforeFlood(const Bucket& bucket, uint32_t now) const;
    bool TakeGlobalToken(bool bKnown, uint32_t now);

    Bucket m_aBuckets[TABLE_SIZE];
    Bucket m_aKnown[KNOWN_TABLE_SIZE];
    Table m_Sources;
    Table m_KnownTable;
    Bucket m_Open;
    Bucket m_Reserved;
    bool m_bRefusedEver;
    uint32_t m_nLastRefusal;
    uint32_t m_nFloodStart;
};

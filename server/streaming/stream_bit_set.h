#pragma once

#include <cstdint>
#include <cstring>

// A fixed set of NBits bits, one per entity id of a kind. Ids outside the
// set are refused by the callers, so the accessors do not check them again.
template <int32_t NBits>
class CStreamBitSet {
public:
    bool Test(int32_t nBit) const { return (m_anWords[nBit >> 5] >> (nBit & 31)) & 1u; }
    void Set(int32_t nBit) { m_anWords[nBit >> 5] |= 1u << (nBit & 31); }
    void Reset(int32_t nBit) { m_anWords[nBit >> 5] &= ~(1u << (nBit & 31)); }
    void ResetAll() { std::memset(m_anWords, 0, sizeof(m_anWords)); }

private:
    uint32_t m_anWords[(NBits + 31) / 32] = {};
};

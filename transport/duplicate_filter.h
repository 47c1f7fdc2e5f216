// The duplicate filter over the reliable numbers a connection receives: B,
// the lowest number not yet received, and a bitmap of the numbers above B
// that came. A number is new once: at B (B then moves past every number
// already received) or above it with its bit clear. A number older than B
// is a duplicate; one further ahead than the bitmap reaches
// (kReliableHoleWindow) cannot come from a sender that keeps its in-flight
// window. The bitmap is cleared only when a bit is set, so resetting a
// connection that saw no hole costs nothing.
//
// It owns no socket and no thread.
#pragma once

#include <cstdint>
#include <vector>

#include "transport/reliability_wire.h"

namespace RakNet {

class DuplicateFilter {
public:
    static constexpr uint32_t kReliableHoleWindow = 65536;

    enum class Verdict { New, Duplicate, TooFarAhead };

    DuplicateFilter();

    // Whether reliable number `number` is new, recording it if it is.
    Verdict Check(uint32_t number);

    // Test seam for the 24-bit wrap: B becomes `n`.
    void StartNumberingAt(uint32_t n) { m_nBase = n; }
    void Reset();

private:
    uint32_t m_nBase;               // lowest reliable number not yet received
    std::vector<uint64_t> m_vBits;  // numbers above the base that arrived
    uint32_t m_nBitsSet;
};

// Called for every reliable message received, so defined here where the
// layer's call can take it in.
inline DuplicateFilter::Verdict DuplicateFilter::Check(uint32_t number) {
    uint32_t d = (number - m_nBase) & kU24Mask;
    if (d >= kU24Half)
        return Verdict::Duplicate;
    if (d >= kReliableHoleWindow)
        return Verdict::TooFarAhead;
    uint32_t bit = number % kReliableHoleWindow;
    uint64_t mask = 1ull << (bit % 64);
    if (d == 0) {
        m_nBase = (m_nBase + 1) & kU24Mask;
        for (;;) {
            uint32_t b = m_nBase % kReliableHoleWindow;
            uint64_t& word = m_vBits[b / 64];
            uint64_t m = 1ull << (b % 64);
            if (!(word & m))
                break;
            word &= ~m;
            --m_nBitsSet;
            m_nBase = (m_nBase + 1) & kU24Mask;
        }
        return Verdict::New;
    }
    uint64_t& word = m_vBits[bit / 64];
    if (word & mask)
        return Verdict::Duplicate;
    word |= mask;
    ++m_nBitsSet;
    return Verdict::New;
}

}  // namespace RakNet

// What the receiver has to tell the sender about data datagrams: the
// numbers that came (ACK ranges) and the numbers it believes lost (NAK
// ranges), each list ascending, disjoint and merged, at most
// kMaxPendingRanges ranges long, until the next update writes and clears
// them; and E, the next expected datagram number, from which gaps are
// found. A number that finds no room is not acknowledged, and the sender
// resends.
//
// It owns no socket and no thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RakNet {

struct NumberRange {
    uint32_t min;
    uint32_t max;
};

class ReceivedDatagrams {
public:
    ReceivedDatagrams() : m_nExpected(0) {}

    // Notes data datagram `number`: a jump ahead of E puts the numbers
    // skipped on the NAK list, and the number goes on the ACK list, even
    // when it came before. False when the jump is too large to come from
    // this peer; then nothing changes and the datagram is not acknowledged.
    bool Note(uint32_t number);
    std::vector<NumberRange>& GetAcks() { return m_vAcks; }
    std::vector<NumberRange>& GetNaks() { return m_vNaks; }
    bool HasAcks() const { return !m_vAcks.empty(); }

    // Test seam for the 24-bit wrap: the next datagram expected is `n`.
    void StartNumberingAt(uint32_t n) { m_nExpected = n; }
    void Reset();
    size_t GetBufferBytes() const;

private:
    static void Add(std::vector<NumberRange>& ranges, uint32_t number);

    uint32_t m_nExpected;
    std::vector<NumberRange> m_vAcks;
    std::vector<NumberRange> m_vNaks;
};

}  // namespace RakNet

// The data datagrams this side sent most recently, kHistorySize of them,
// each with the time it left and the reliable numbers it carried, so that
// an ACK or NAK of a datagram number finds its messages; and the numbering
// of data datagrams (u24, from 0, +1 for every data datagram). An entry
// answers to its number from Open until it is acknowledged or, 2048
// datagrams later, reused.
//
// It owns no socket and no thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/rak_net_types.h"

namespace RakNet {

struct SentDatagram {
    std::vector<uint32_t> reliableNumbers;
    TimeUS sentUS = 0;
    uint32_t number = 0;
    bool used = false;  // still waiting for its ACK
};

class SentHistory {
public:
    static constexpr uint32_t kHistorySize = 2048;

    SentHistory();

    // The entry of the next datagram, emptied and stamped `now`. It stays
    // at its address until the history is destroyed.
    SentDatagram& Open(TimeUS now);
    // The number of the datagram opened last; the next one gets the next.
    uint32_t Close();
    // The entry of datagram `number` if it is still waiting for its ACK,
    // else null.
    SentDatagram* Find(uint32_t number) {
        SentDatagram& d = m_vEntries[number % kHistorySize];
        return d.used && d.number == number ? &d : nullptr;
    }
    // Like Find, and the entry then no longer waits: a second ACK of the
    // same datagram finds nothing. Its numbers stay readable until reuse.
    SentDatagram* TakeAcknowledged(uint32_t number) {
        SentDatagram* d = Find(number);
        if (d)
            d->used = false;
        return d;
    }
    // The oldest datagram number the history can still hold.
    uint32_t GetOldestNumber() const;

    // Test seam for the 24-bit wrap: the next datagram is numbered `n`.
    void StartNumberingAt(uint32_t n) { m_nNextNumber = n; }
    // Forgets every datagram, gives back the entries' number lists and
    // numbers from 0 again.
    void Reset();
    size_t GetBufferBytes() const;

private:
    std::vector<SentDatagram> m_vEntries;
    uint32_t m_nUsed;  // entries written since the last reset
    uint32_t m_nNextNumber;
};

}  // namespace RakNet

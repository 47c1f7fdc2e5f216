#include "transport/sent_history.h"

#include <algorithm>

#include "transport/reliability_wire.h"

namespace RakNet {

SentHistory::SentHistory() : m_nUsed(0), m_nNextNumber(0) {
    // The table is made once; Reset then clears only what was used, so that
    // closing and reopening a connection costs little.
    m_vEntries.resize(kHistorySize);
}

SentDatagram& SentHistory::Open(TimeUS now) {
    SentDatagram& d = m_vEntries[m_nNextNumber % kHistorySize];
    m_nUsed = std::min(m_nUsed + 1, kHistorySize);
    d.number = m_nNextNumber;
    d.sentUS = now;
    d.used = true;
    d.reliableNumbers.clear();
    return d;
}

uint32_t SentHistory::Close() {
    uint32_t number = m_nNextNumber;
    m_nNextNumber = (m_nNextNumber + 1) & kU24Mask;
    return number;
}

uint32_t SentHistory::GetOldestNumber() const {
    return (m_nNextNumber - kHistorySize) & kU24Mask;
}

void SentHistory::Reset() {
    // The entries used are those of the last m_nUsed datagrams.
    for (uint32_t k = 1; k <= m_nUsed; ++k) {
        SentDatagram& d = m_vEntries[(m_nNextNumber - k) % kHistorySize];
        d.used = false;
        std::vector<uint32_t>().swap(d.reliableNumbers);
    }
    m_nUsed = 0;
    m_nNextNumber = 0;
}

size_t SentHistory::GetBufferBytes() const {
    size_t bytes = 0;
    for (const SentDatagram& d : m_vEntries)
        bytes += d.reliableNumbers.capacity() * sizeof(uint32_t);
    return bytes;
}

}  // namespace RakNet

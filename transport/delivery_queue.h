// The messages a connection delivered and the application has not taken
// yet: their bytes back to back in one buffer, and a header for each. What
// Pop hands out stays valid until the queue is cleared, which happens only
// once everything was taken; a buffer grown past 2 MiB by a large message
// is then given back rather than pinned for the connection's lifetime.
//
// It owns no socket and no thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/reliability_wire.h"

namespace RakNet {

class DeliveryQueue {
public:
    DeliveryQueue() : m_nRead(0) {}

    void Push(const unsigned char* payload, uint32_t bitLength) {
        m_vEntries.push_back(Entry{uint32_t(m_vBytes.size()), bitLength});
        m_vBytes.insert(m_vBytes.end(), payload, payload + BytesOf(bitLength));
    }
    // The next message in delivery order; false when there is none.
    bool Pop(const unsigned char*& data, uint32_t& bitLength) {
        if (m_nRead >= m_vEntries.size())
            return false;
        const Entry& e = m_vEntries[m_nRead++];
        data = m_vBytes.data() + e.offset;
        bitLength = e.bitLength;
        return true;
    }
    // Empties the queue if everything was taken. True when it gave back a
    // large buffer, so that the caller may give back its own large ones too.
    bool ClearIfTaken();

    void Reset();
    size_t GetBufferBytes() const;

private:
    struct Entry {
        uint32_t offset;
        uint32_t bitLength;
    };

    std::vector<Entry> m_vEntries;
    std::vector<unsigned char> m_vBytes;
    size_t m_nRead;
};

}  // namespace RakNet

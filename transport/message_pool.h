// The records of a connection's outgoing messages (a whole message or one
// part of a split one), from Send until the last transmission of an
// unreliable one or the acknowledgement of a reliable one. Freed records
// go on a free list and keep their payload capacity (up to 64 KiB), so the
// steady state allocates nothing per message; Reset gives back everything
// the pool grew to.
//
// No socket, no thread: the reliability layer's caller serialises all use.
// The send queue and the resend window hold indices into the pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/rak_net_types.h"

namespace RakNet {

constexpr uint32_t kNoMessage = 0xFFFFFFFFu;  // no record

struct OutMessage {
    std::vector<unsigned char> payload;
    TimeUS queuedUS = 0;
    TimeUS nextResendUS = 0;
    TimeUS lastSendUS = 0;
    uint32_t bitLength = 0;
    uint32_t reliableNumber = 0;
    uint32_t orderingIndex = 0;
    uint32_t sequencingIndex = 0;
    uint32_t splitCount = 0;
    uint32_t splitIndex = 0;
    uint32_t prev = kNoMessage;  // resend order, kept by the resend window
    uint32_t next = kNoMessage;
    uint16_t splitId = 0;
    uint8_t reliability = 0;  // wire value 0..4
    uint8_t channel = 0;
    bool split = false;
    bool expired = false;     // unreliable, timed out while queued
    bool nakPending = false;  // in the NAK queue for an early resend
};

class MessagePool {
public:
    // A record to fill, not expired, with no NAK pending and linked nowhere
    // (Free clears what its last use set); its payload keeps the capacity
    // of its last use.
    uint32_t Alloc() {
        if (!m_vFree.empty()) {
            uint32_t index = m_vFree.back();
            m_vFree.pop_back();
            return index;
        }
        m_vRecords.emplace_back();
        return uint32_t(m_vRecords.size() - 1);
    }
    void Free(uint32_t index) {
        OutMessage& m = m_vRecords[index];
        if (m.payload.capacity() > kMaxKeptCapacity)
            std::vector<unsigned char>().swap(m.payload);
        m.expired = false;
        m.nakPending = false;
        m.prev = m.next = kNoMessage;
        m_vFree.push_back(index);
    }
    OutMessage& operator[](uint32_t index) { return m_vRecords[index]; }
    const OutMessage& operator[](uint32_t index) const { return m_vRecords[index]; }

    void Reset();
    size_t GetBufferBytes() const;

private:
    static constexpr uint32_t kMaxKeptCapacity = 64u << 10;  // a freed record keeps at most this

    std::vector<OutMessage> m_vRecords;
    std::vector<uint32_t> m_vFree;
};

}  // namespace RakNet

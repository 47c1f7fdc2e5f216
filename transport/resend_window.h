// The reliable messages sent and not yet acknowledged, at most
// kResendWindow of them, in the order of their last transmission (oldest
// first), found by their reliable number. A message gets its reliable
// number at its first transmission, so the numbers are dense, and the slot
// of a number (the number modulo the window) stays taken until that message
// is acknowledged: a new message waits while its slot is taken. Every taken
// slot belongs to a record on the resend list; GetCount() and GetBytes()
// count those records and their bytes on the wire. Messages that a NAK
// reported lost wait in a queue of their own, in report order, for a resend
// before anything else.
//
// It owns no socket and no thread. The records live in the MessagePool
// that the caller passes in; the window links them through their prev and
// next fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/message_pool.h"
#include "transport/reliability_wire.h"
#include "transport/ring.h"

namespace RakNet {

class ResendWindow {
public:
    // Reliable messages unacknowledged at most. A stock sender stops at 512,
    // but its receiver (and ours, the duplicate filter's hole window)
    // accepts numbers much further ahead; 512 small messages are only about
    // fifteen datagrams, so on a fast link the sender would idle for most of
    // each round trip (8192 small ones are about 240 datagrams, below the
    // congestion cap).
    static constexpr uint32_t kResendWindow = 8192;

    ResendWindow();
    ResendWindow(const ResendWindow&) = delete;
    ResendWindow& operator=(const ResendWindow&) = delete;

    // Whether the next reliable number's slot is free.
    bool HasRoom() const { return m_aSlots[m_nNextNumber % kResendWindow] == kNoMessage; }
    // Gives the record the next reliable number and puts it at the back of
    // the resend order; `wireBytes` is its header and payload. Call only
    // when HasRoom().
    void Admit(MessagePool& pool, uint32_t index, uint32_t wireBytes);
    // The record awaiting acknowledgement under reliable number `number`,
    // or kNoMessage.
    uint32_t Find(const MessagePool& pool, uint32_t number) const {
        uint32_t index = m_aSlots[number % kResendWindow];
        return index != kNoMessage && pool[index].reliableNumber == number ? index : kNoMessage;
    }
    // Takes an acknowledged record out of the window (the caller frees it).
    void Acknowledge(MessagePool& pool, uint32_t index, uint32_t wireBytes);
    // After a resend: the record goes to the back of the resend order.
    void MoveToBack(MessagePool& pool, uint32_t index);
    // The record whose last transmission is the oldest, or kNoMessage.
    uint32_t GetOldest() const { return m_nHead; }

    // A NAK reported the record lost; queued once until taken.
    void ReportLost(MessagePool& pool, uint32_t index);
    // The next record reported lost that is still awaiting its resend, or
    // kNoMessage.
    uint32_t TakeLost(MessagePool& pool);

    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetBytes() const { return m_nBytes; }

    // Test seam for the 24-bit wrap: the next reliable number is `n`.
    void StartNumberingAt(uint32_t n) { m_nNextNumber = n; }
    // Empties the window; call before the pool is reset, since the records
    // say which slots are taken.
    void Reset(const MessagePool& pool);
    size_t GetBufferBytes() const { return m_Lost.CapacityBytes(); }

private:
    void ListRemove(MessagePool& pool, uint32_t index);
    void ListPushBack(MessagePool& pool, uint32_t index);

    uint32_t m_aSlots[kResendWindow];
    uint32_t m_nHead;  // oldest transmitted, doubly linked through the records
    uint32_t m_nTail;
    Ring<uint32_t> m_Lost;  // records a NAK made due, in report order
    uint32_t m_nCount;
    uint32_t m_nBytes;
    uint32_t m_nNextNumber;
};

// Called for every reliable message sent and acknowledged, so defined here
// where the layer's calls can take them in.

inline void ResendWindow::Admit(MessagePool& pool, uint32_t index, uint32_t wireBytes) {
    OutMessage& m = pool[index];
    m.reliableNumber = m_nNextNumber;
    m_nNextNumber = (m_nNextNumber + 1) & kU24Mask;
    m_aSlots[m.reliableNumber % kResendWindow] = index;
    ++m_nCount;
    m_nBytes += wireBytes;
    ListPushBack(pool, index);
}

inline void ResendWindow::Acknowledge(MessagePool& pool, uint32_t index, uint32_t wireBytes) {
    m_aSlots[pool[index].reliableNumber % kResendWindow] = kNoMessage;
    m_nBytes -= wireBytes;
    --m_nCount;
    ListRemove(pool, index);
}

inline void ResendWindow::MoveToBack(MessagePool& pool, uint32_t index) {
    ListRemove(pool, index);
    ListPushBack(pool, index);
}

inline void ResendWindow::ListRemove(MessagePool& pool, uint32_t index) {
    OutMessage& m = pool[index];
    if (m.prev != kNoMessage) {
        pool[m.prev].next = m.next;
    } else {
        m_nHead = m.next;
    }
    if (m.next != kNoMessage) {
        pool[m.next].prev = m.prev;
    } else {
        m_nTail = m.prev;
    }
    m.prev = m.next = kNoMessage;
}

inline void ResendWindow::ListPushBack(MessagePool& pool, uint32_t index) {
    OutMessage& m = pool[index];
    m.next = kNoMessage;
    m.prev = m_nTail;
    if (m_nTail != kNoMessage) {
        pool[m_nTail].next = index;
    } else {
        m_nHead = index;
    }
    m_nTail = index;
}

}  // namespace RakNet

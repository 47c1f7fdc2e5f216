#include "transport/resend_window.h"

#include <algorithm>
#include <iterator>

namespace RakNet {

ResendWindow::ResendWindow()
    : m_nHead(kNoMessage), m_nTail(kNoMessage), m_nCount(0), m_nBytes(0), m_nNextNumber(0) {
    // Filled once here; Reset then clears only the slots in use, so that
    // closing and reopening a connection costs little.
    std::fill(std::begin(m_aSlots), std::end(m_aSlots), kNoMessage);
}

void ResendWindow::ReportLost(MessagePool& pool, uint32_t index) {
    OutMessage& m = pool[index];
    if (m.nakPending)
        return;
    m.nakPending = true;
    m_Lost.Push(index);
}

uint32_t ResendWindow::TakeLost(MessagePool& pool) {
    while (!m_Lost.Empty()) {
        uint32_t index = m_Lost.Front();
        m_Lost.Pop();
        // Acknowledged since it was reported, or a second entry for a record
        // already resent: its flag is clear.
        OutMessage& m = pool[index];
        if (!m.nakPending)
            continue;
        m.nakPending = false;
        return index;
    }
    return kNoMessage;
}

void ResendWindow::Reset(const MessagePool& pool) {
    for (uint32_t index = m_nHead; index != kNoMessage; index = pool[index].next)
        m_aSlots[pool[index].reliableNumber % kResendWindow] = kNoMessage;
    m_nHead = m_nTail = kNoMessage;
    m_Lost.Release();
    m_nCount = 0;
    m_nBytes = 0;
    m_nNextNumber = 0;
}

}  // namespace RakNet

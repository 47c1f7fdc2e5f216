#include "transport/congestion_window.h"

#include <algorithm>

namespace RakNet {

namespace {

const uint32_t kMaxCwnd = 1u << 20;

}  // namespace

void CongestionWindow::Grow(uint32_t ackedBytes, uint32_t mtu) {
    // Past slow start the window grows by about two datagrams per round
    // trip: random loss on a real link (not only congestion) cuts it, and
    // it must win that back.
    uint32_t grow =
        m_nBytes < m_nThreshold
            ? ackedBytes
            : std::max<uint32_t>(1, uint32_t(2 * uint64_t(mtu) * ackedBytes / m_nBytes));
    m_nBytes = std::min(kMaxCwnd, m_nBytes + grow);
}

void CongestionWindow::Cut(TimeUS now, uint32_t floor) {
    m_nThreshold = std::max(uint32_t(uint64_t(m_nBytes) * 7 / 10), floor);
    m_nBytes = m_nThreshold;
    m_nLastCutUS = now;
}

void CongestionWindow::Raise(uint32_t floor) {
    m_nBytes = std::max(m_nBytes, floor);
}

void CongestionWindow::Reset(uint32_t floor, TimeUS now) {
    m_nBytes = floor;
    m_nThreshold = kMaxCwnd;
    m_nLastCutUS = now;
}

}  // namespace RakNet

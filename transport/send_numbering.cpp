/*
 * Sets the counters that Next hands out; StartNumberingAt moves the ordering indices alone, while
 * Reset also clears sequencing and the split id.
 */
#include "transport/send_numbering.h"

#include <algorithm>
#include <iterator>

namespace RakNet {

void SendNumbering::StartNumberingAt(uint32_t n) {
    std::fill(std::begin(m_aOrdered), std::end(m_aOrdered), n);
}

void SendNumbering::Reset() {
    std::fill(std::begin(m_aOrdered), std::end(m_aOrdered), 0u);
    std::fill(std::begin(m_aSequenced), std::end(m_aSequenced), 0u);
    m_nNextSplitId = 0;
}

}  // namespace RakNet

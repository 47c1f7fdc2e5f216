/*
 * Sizes the bitmap at one bit per number in the window, 65536 / 64 = 1024 words, and empties it.
 */
#include "transport/duplicate_filter.h"

#include <algorithm>

namespace RakNet {

DuplicateFilter::DuplicateFilter() : m_nBase(0), m_nBitsSet(0) {
    m_vBits.resize(kReliableHoleWindow / 64);
}

void DuplicateFilter::Reset() {
    m_nBase = 0;
    if (m_nBitsSet > 0) {
        std::fill(m_vBits.begin(), m_vBits.end(), 0ull);
        m_nBitsSet = 0;
    }
}

}  // namespace RakNet

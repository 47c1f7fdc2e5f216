/*
 * Copies each datagram into its own fixed slot, so the caller may reuse its buffer as soon as Add
 * returns.
 */
#include "transport/datagram_batch.h"

#include <cstring>

namespace RakNet {

bool DatagramBatch::Add(const unsigned char* data, uint32_t length, const SystemAddress& to) {
    if (IsFull() || length > MAXIMUM_MTU_SIZE) {
        return false;
    }
    memcpy(m_aData[m_nCount], data, length);
    m_aLength[m_nCount] = length;
    m_aTo[m_nCount] = to;
    ++m_nCount;
    return true;
}

}  // namespace RakNet

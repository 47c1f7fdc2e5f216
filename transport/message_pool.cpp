#include "transport/message_pool.h"

namespace RakNet {

void MessagePool::Reset() {
    // What a busy or unlucky connection grew is given back rather than kept
    // for the next one: kept, each slot would hold the most any of its
    // connections ever needed, and a server's memory would creep up with
    // every bad link it has seen.
    std::vector<OutMessage>().swap(m_vRecords);
    std::vector<uint32_t>().swap(m_vFree);
}

size_t MessagePool::GetBufferBytes() const {
    size_t bytes =
        m_vRecords.capacity() * sizeof(OutMessage) + m_vFree.capacity() * sizeof(uint32_t);
    for (const OutMessage& m : m_vRecords)
        bytes += m.payload.capacity();
    return bytes;
}

}  // namespace RakNet

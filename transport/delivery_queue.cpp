/*
 * Gives the queue's storage back, either after the last message was popped or on a reset.
 */
#include "transport/delivery_queue.h"

namespace RakNet {

namespace {

const uint32_t kMaxKeptDeliveryCapacity = 2u << 20;

}  // namespace

bool DeliveryQueue::ClearIfTaken() {
    if (m_nRead != m_vEntries.size())
        return false;
    m_vEntries.clear();
    // clear() keeps the capacity, so the check below still sees how large the buffer grew; the
    // swap is what frees it.
    m_vBytes.clear();
    m_nRead = 0;
    // A large reassembled message should not pin its size per connection.
    if (m_vBytes.capacity() <= kMaxKeptDeliveryCapacity)
        return false;
    std::vector<unsigned char>().swap(m_vBytes);
    return true;
}

void DeliveryQueue::Reset() {
    std::vector<Entry>().swap(m_vEntries);
    std::vector<unsigned char>().swap(m_vBytes);
    m_nRead = 0;
}

size_t DeliveryQueue::GetBufferBytes() const {
    return m_vEntries.capacity() * sizeof(Entry) + m_vBytes.capacity();
}

}  // namespace RakNet

/*
 * Chooses which queued message goes out next by giving each a weight at Push and taking the lowest
 * weight among the ring heads, so lower priority numbers go more often while the others still get
 * turns. Sweep only marks unreliable messages that waited too long; Next frees them once they
 * reach the front of their ring.
 */
#include "transport/send_queue.h"

#include "transport/reliability_wire.h"

namespace RakNet {

namespace {

const TimeUS kSweepPeriodUS = 500000;

}  // namespace

void SendQueue::Push(MessagePool& pool, uint32_t index, int priority) {
    // Weights restart when nothing live is queued: priorities 0, 1 and 2 begin at 0, 3 and 10 and
    // step by 1, 5 and 14, so about five messages of priority 0 pass for one of priority 1.
    if (m_nCount == 0) {
        for (int p = 0; p < NUMBER_OF_PRIORITIES; ++p)
            m_aNextWeight[p] = (1ull << p) * p + p;
    }
    uint64_t weight = m_aNextWeight[priority];
    int head = Next(pool);
    if (head >= 0) {
        uint64_t headWeight = m_aQueues[head].Front().weight;
        // A priority that sat idle keeps an old, low weight; raising it to the best head's weight
        // stops a burst from overtaking the backlog.
        if (weight < headWeight)
            weight = headWeight;
    }
    m_aNextWeight[priority] = weight + (1ull << priority) * (priority + 1) + priority;
    m_aQueues[priority].Push(Queued{index, weight});
    ++m_nCount;
}

int SendQueue::Next(MessagePool& pool) {
    if (m_nExpired > 0)
        DropExpiredHeads(pool);
    int best = -1;
    uint64_t bestWeight = 0;
    for (int p = 0; p < NUMBER_OF_PRIORITIES; ++p) {
        const Ring<Queued>& q = m_aQueues[p];
        if (q.Empty())
            continue;
        uint64_t w = q.Front().weight;
        if (best < 0 || w < bestWeight) {
            best = p;
            bestWeight = w;
        }
    }
    return best;
}

void SendQueue::DropExpiredHeads(MessagePool& pool) {
    for (Ring<Queued>& q : m_aQueues) {
        while (m_nExpired > 0 && !q.Empty() && pool[q.Front().index].expired) {
            pool.Free(q.Front().index);
            q.Pop();
            --m_nExpired;
        }
    }
}

uint32_t SendQueue::Sweep(MessagePool& pool, TimeUS now, TimeUS timeoutUS) {
    if (now <= m_nLastSweepUS || now - m_nLastSweepUS < kSweepPeriodUS)
        return 0;
    m_nLastSweepUS = now;
    uint32_t marked = 0;
    for (Ring<Queued>& q : m_aQueues) {
        for (size_t i = 0; i < q.Size(); ++i) {
            OutMessage& m = pool[q.At(i).index];
            if (m.expired || IsReliable(m.reliability))
                continue;
            if (now > m.queuedUS && now - m.queuedUS > timeoutUS) {
                m.expired = true;
                --m_nCount;
                ++m_nExpired;
                ++marked;
            }
        }
    }
    return marked;
}

// Drops the queued indices without freeing their records in the pool.
void SendQueue::Reset(TimeUS now) {
    for (Ring<Queued>& q : m_aQueues)
        q.Release();
    for (uint64_t& w : m_aNextWeight)
        w = 0;
    m_nCount = 0;
    m_nExpired = 0;
    m_nLastSweepUS = now;
}

size_t SendQueue::GetBufferBytes() const {
    size_t bytes = 0;
    for (const Ring<Queued>& q : m_aQueues)
        bytes += q.CapacityBytes();
    return bytes;
}

}  // namespace RakNet

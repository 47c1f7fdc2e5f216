// The messages waiting for their first transmission: one FIFO of record
// indices per priority, chosen by weighted fair queueing. Each level has a
// running weight that grows faster the lower the priority; a message is
// never weighed below the head that would go next, and the lightest head
// goes first, so lower priorities are slowed but never starved.
// Unreliable messages that waited past their time-out are marked expired
// by the periodic sweep and freed when they reach a head; GetCount() counts
// only the messages still to be sent.
//
// It owns no socket and no thread. The records live in the MessagePool
// that the caller passes in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/message_pool.h"
#include "transport/rak_net_types.h"
#include "transport/ring.h"

namespace RakNet {

class SendQueue {
public:
    SendQueue() { Reset(0); }

    void Push(MessagePool& pool, uint32_t index, int priority);
    // The priority whose head goes next, or -1; frees the expired records
    // it finds at the heads on the way.
    int Next(MessagePool& pool);
    uint32_t Front(int priority) const { return m_aQueues[priority].Front().index; }
    void Pop(int priority) {
        m_aQueues[priority].Pop();
        --m_nCount;
    }
    // At most every 500 ms: marks the unreliable messages that waited
    // longer than `timeoutUS` as expired. Answers how many it marked.
    uint32_t Sweep(MessagePool& pool, TimeUS now, TimeUS timeoutUS);
    uint32_t GetCount() const { return m_nCount; }

    // Empties the queues and gives back what they grew to; `now` starts
    // the sweep period.
    void Reset(TimeUS now);
    size_t GetBufferBytes() const;

private:
    void DropExpiredHeads(MessagePool& pool);

    // A queued record with its scheduling weight, kept in the queue so that
    // choosing the next message does not touch the (cold) record itself.
    struct Queued {
        uint32_t index = 0;
        uint64_t weight = 0;
    };

    Ring<Queued> m_aQueues[NUMBER_OF_PRIORITIES];
    uint64_t m_aNextWeight[NUMBER_OF_PRIORITIES];
    uint32_t m_nCount;    // messages still to be sent
    uint32_t m_nExpired;  // records marked expired still in the queues
    TimeUS m_nLastSweepUS;
};

}  // namespace RakNet

// The indices a message gets when the application sends it. Per ordering
// channel: the ordering index, +1 for every RELIABLE_ORDERED message, and
// the sequencing index, +1 for every sequenced message and back to 0 after
// an ordered one; a sequenced message carries the ordering index that the
// channel's next ordered message will get. Per connection: the split id, +1
// for every split message. The indices are u24, the split id wraps at 16
// bits. Since the indices are given at send time, priorities never reorder
// the ordered messages of one channel.
//
// It owns no socket and no thread.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"
#include "transport/reliability_wire.h"

namespace RakNet {

class SendNumbering {
public:
    struct Indices {
        uint32_t ordering = 0;
        uint32_t sequencing = 0;
    };

    SendNumbering() { Reset(); }

    // The indices of the next message of wire kind `reliability` (0..4) on
    // `channel`; kinds without ordering get zeros and change nothing.
    Indices Next(int reliability, uint8_t channel);
    uint16_t NextSplitId() { return m_nNextSplitId++; }

    // Test seam for the 24-bit wrap: every channel's next ordered message
    // gets index `n`.
    void StartNumberingAt(uint32_t n);
    void Reset();

private:
    uint32_t m_aOrdered[NUMBER_OF_ORDERED_STREAMS];
    uint32_t m_aSequenced[NUMBER_OF_ORDERED_STREAMS];
    uint16_t m_nNextSplitId;
};

inline SendNumbering::Indices SendNumbering::Next(int reliability, uint8_t channel) {
    Indices out;
    if (reliability == RELIABLE_ORDERED) {
        out.ordering = m_aOrdered[channel];
        m_aOrdered[channel] = (out.ordering + 1) & kU24Mask;
        m_aSequenced[channel] = 0;
    } else if (IsSequenced(reliability)) {
        out.ordering = m_aOrdered[channel];
        out.sequencing = m_aSequenced[channel];
        m_aSequenced[channel] = (out.sequencing + 1) & kU24Mask;
    }
    return out;
}

}  // namespace RakNet

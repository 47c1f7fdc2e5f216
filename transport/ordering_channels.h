// Ordering and sequencing of the messages a connection receives, per
// channel: O, the next expected ordering index, and S, the next acceptable
// sequencing index, and the messages that came early, held in the order in
// which they may be delivered (by ordering index, and within one index the
// sequenced ones by sequencing index before the ordered one). An ordered
// message goes out when its index is O; a sequenced one when its index is
// O and its sequencing index is not older than S; older ones are dropped.
// Holding is capped: at most kMaxOrderingLead ahead of O, kMaxHeldPerChannel
// messages per channel and kDefaultMaxHeldBytes in all; GetHeldBytes() is
// the sum of the held payloads.
//
// It owns no socket and no thread. What may be delivered goes to the
// DeliveryQueue that the caller passes in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "transport/delivery_queue.h"
#include "transport/rak_net_types.h"

namespace RakNet {

class OrderingChannels {
public:
    static constexpr uint32_t kMaxHeldPerChannel = 4096;  // out-of-order messages
    static constexpr uint32_t kMaxOrderingLead = 65536;   // how far ahead an index may be
    static constexpr uint32_t kDefaultMaxHeldBytes = 8u << 20;

    OrderingChannels() : m_nHeldBytes(0) {}

    // Takes a message of wire kind `reliability` (1, 3 or 4) and delivers to
    // `out` what may go now. False when a cap dropped it.
    bool Handle(int reliability, uint32_t orderingIndex, uint32_t sequencingIndex, uint8_t channel,
                const unsigned char* payload, uint32_t bitLength, DeliveryQueue& out);

    uint32_t GetHeldBytes() const { return m_nHeldBytes; }
    size_t GetHeldCount() const;

    // Test seam for the 24-bit wrap: every channel expects ordering index `n`.
    void StartNumberingAt(uint32_t n);
    void Reset();

private:
    struct HeldMessage {
        std::vector<unsigned char> payload;
        uint32_t sequencingIndex = 0;
        uint32_t bitLength = 0;
        bool sequenced = false;
    };
    struct Channel {
        // Keyed by (unwrapped ordering index, ordered after sequenced,
        // sequencing index): the order in which they may be delivered.
        std::multimap<uint64_t, HeldMessage> held;
        uint64_t expectedUnwrapped = 0;  // expectedOrdering without the 24-bit wrap
        uint32_t expectedOrdering = 0;
        uint32_t nextSequencing = 0;
    };

    bool Hold(Channel& c, uint32_t lead, bool sequenced, uint32_t sequencingIndex,
              const unsigned char* payload, uint32_t bitLength);
    void ReleaseHeld(Channel& c, DeliveryQueue& out);
    static void Advance(Channel& c);

    Channel m_aChannels[NUMBER_OF_ORDERED_STREAMS];
    uint32_t m_nHeldBytes;
};

}  // namespace RakNet

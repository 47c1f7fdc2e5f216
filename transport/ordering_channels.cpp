/*
 * Delivers a message at once when its ordering index is the expected one, holds it when early and
 * drops it when late. Only an ordered message moves the expected index on, and that step drains
 * the held messages it has made due. Held messages sit in a map whose key order is the delivery
 * order, so draining works from the front.
 */
#include "transport/ordering_channels.h"

#include "transport/reliability_wire.h"

namespace RakNet {

bool OrderingChannels::Handle(int reliability, uint32_t orderingIndex, uint32_t sequencingIndex,
                              uint8_t channel, const unsigned char* payload, uint32_t bitLength,
                              DeliveryQueue& out) {
    Channel& c = m_aChannels[channel];
    bool sequenced = IsSequenced(reliability);
    // The distance is taken modulo 2^24, so the wrap needs no special case: with 0xFFFFFF
    // expected, index 1 gives a lead of 2, while an index just behind gives a huge lead.
    uint32_t lead = (orderingIndex - c.expectedOrdering) & kU24Mask;
    if (lead == 0) {
        if (!sequenced) {
            out.Push(payload, bitLength);
            Advance(c);
            ReleaseHeld(c, out);
        } else if (((sequencingIndex - c.nextSequencing) & kU24Mask) < kU24Half) {
            out.Push(payload, bitLength);
            c.nextSequencing = (sequencingIndex + 1) & kU24Mask;
        }
        return true;
    }
    if (lead >= kU24Half)
        return true;  // older than what was delivered
    return Hold(c, lead, sequenced, sequencingIndex, payload, bitLength);
}

bool OrderingChannels::Hold(Channel& c, uint32_t lead, bool sequenced, uint32_t sequencingIndex,
                            const unsigned char* payload, uint32_t bitLength) {
    uint32_t bytes = BytesOf(bitLength);
    if (lead > kMaxOrderingLead || c.held.size() >= kMaxHeldPerChannel ||
        m_nHeldBytes + uint64_t(bytes) > kDefaultMaxHeldBytes)
        return false;
    // Bits 25 and up hold the unwrapped index, bit 24 marks an ordered message and the low bits
    // hold the sequencing index. With 10 expected and a lead of 2, an ordered message gets (12 <<
    // 25) | (1 << 24).
    uint64_t key = ((c.expectedUnwrapped + lead) << 25) | (uint64_t(sequenced ? 0 : 1) << 24) |
                   (sequenced ? sequencingIndex : 0);
    HeldMessage& held = c.held.emplace(key, HeldMessage())->second;
    held.sequencingIndex = sequencingIndex;
    held.sequenced = sequenced;
    held.bitLength = bitLength;
    held.payload.assign(payload, payload + bytes);
    m_nHeldBytes += bytes;
    return true;
}

void OrderingChannels::ReleaseHeld(Channel& c, DeliveryQueue& out) {
    // Advance raises the expected index, so one pass can make the next entry due; the first gap
    // ends the loop.
    while (!c.held.empty()) {
        auto it = c.held.begin();
        uint64_t index = it->first >> 25;
        if (index > c.expectedUnwrapped)
            break;
        HeldMessage& h = it->second;
        if (index == c.expectedUnwrapped) {
            if (!h.sequenced) {
                out.Push(h.payload.data(), h.bitLength);
                Advance(c);
            } else if (((h.sequencingIndex - c.nextSequencing) & kU24Mask) < kU24Half) {
                out.Push(h.payload.data(), h.bitLength);
                c.nextSequencing = (h.sequencingIndex + 1) & kU24Mask;
            }
        }
        // (An index below the expected one is a second message for an index
        // already delivered: dropped.)
        m_nHeldBytes -= BytesOf(h.bitLength);
        // h refers into this entry, so its bytes leave the total before the erase.
        c.held.erase(it);
    }
}

void OrderingChannels::Advance(Channel& c) {
    c.expectedOrdering = (c.expectedOrdering + 1) & kU24Mask;
    ++c.expectedUnwrapped;
    // Sequencing starts again from 0 under each new ordering index.
    c.nextSequencing = 0;
}

size_t OrderingChannels::GetHeldCount() const {
    size_t n = 0;
    for (const Channel& c : m_aChannels)
        n += c.held.size();
    return n;
}

void OrderingChannels::StartNumberingAt(uint32_t n) {
    for (Channel& c : m_aChannels)
        c.expectedOrdering = n;
}

void OrderingChannels::Reset() {
    for (Channel& c : m_aChannels) {
        c.held.clear();
        c.expectedUnwrapped = 0;
        c.expectedOrdering = 0;
        c.nextSequencing = 0;
    }
    m_nHeldBytes = 0;
}

}  // namespace RakNet

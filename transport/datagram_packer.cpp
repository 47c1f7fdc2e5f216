/*
 * Serialises queued messages into one datagram buffer. Open leaves four bytes free at the front,
 * Append writes at m_nLength and notes reliable numbers in the open history entry, and Close fills
 * those four bytes last, when the number is known.
 */
#include "transport/datagram_packer.h"

#include <cstring>

#include "transport/reliability_wire.h"

namespace RakNet {

void DatagramPacker::Append(const OutMessage& m) {
    uint32_t bytes = BytesOf(m.bitLength);
    uint32_t size = WireBytes(m);
    if (m_nLength + size > sizeof(m_aBuffer))
        return;
    // The reliability takes the top three bits of the first byte and the split flag bit 4:
    // reliability 3 on a split message gives 0x60 | 0x10 = 0x70.
    unsigned char* p = m_aBuffer + m_nLength;
    *p++ = static_cast<unsigned char>((m.reliability << 5) | (m.split ? 0x10 : 0));
    p = WriteU16BE(p, m.bitLength);
    if (IsReliable(m.reliability)) {
        p = WriteU24(p, m.reliableNumber);
        m_pEntry->reliableNumbers.push_back(m.reliableNumber);
    }
    if (IsSequenced(m.reliability))
        p = WriteU24(p, m.sequencingIndex);
    if (HasOrdering(m.reliability)) {
        p = WriteU24(p, m.orderingIndex);
        *p++ = m.channel;
    }
    if (m.split) {
        p = WriteU32BE(p, m.splitCount);
        p = WriteU16BE(p, m.splitId);
        p = WriteU32BE(p, m.splitIndex);
    }
    std::memcpy(p, m.payload.data(), bytes);
    m_nLength += size;
}

uint32_t DatagramPacker::Close(uint32_t number) {
    m_aBuffer[0] = kHeaderValid | kHeaderNeedsBAndAS | (m_bContinuous ? kHeaderContinuous : 0);
    WriteU24(m_aBuffer + 1, number);
    m_bContinuous = true;  // every later datagram of the update continues it
    m_pEntry = nullptr;
    return m_nLength;
}

void DatagramPacker::Reset(uint32_t room) {
    m_nLength = 0;
    m_nRoom = room;
    m_pEntry = nullptr;
    m_bContinuous = false;
}

}  // namespace RakNet

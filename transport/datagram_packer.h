// The data datagram being filled: the 4-byte datagram header, then messages
// back to back, their headers and payloads taking at most `room` bytes; the
// header is written when the datagram is closed. A datagram's first byte
// says "continuous send" unless it is the first of its update and nothing
// was left queued at the end of the previous update. The packer adds the
// reliable number of every message it packs to the datagram's entry in the
// sent history.
//
// It owns no socket and no thread: the caller takes the closed datagram
// from GetData() and sends it.
#pragma once

#include <cstdint>

#include "transport/message_pool.h"
#include "transport/rak_net_types.h"
#include "transport/reliability_wire.h"
#include "transport/sent_history.h"

namespace RakNet {

// Bytes a queued message takes in a datagram, header and payload.
inline uint32_t WireBytes(const OutMessage& m) {
    return MessageHeaderBytes(m.reliability, m.split) + BytesOf(m.bitLength);
}

class DatagramPacker {
public:
    DatagramPacker() { Reset(0); }
    DatagramPacker(const DatagramPacker&) = delete;
    DatagramPacker& operator=(const DatagramPacker&) = delete;

    // Bytes of messages a datagram may hold (the MTU less the IP, UDP and
    // datagram headers).
    void SetRoom(uint32_t room) { m_nRoom = room; }
    // `backlogged`: messages were left queued at the end of the previous
    // update, so even its first datagram continues a send.
    void BeginUpdate(bool backlogged) { m_bContinuous = backlogged; }

    bool IsOpen() const { return m_pEntry != nullptr; }
    // Whether `bytes` more of messages still fit into the open datagram.
    bool Fits(uint32_t bytes) const { return m_nLength - 4 + bytes <= m_nRoom; }
    void Open(SentDatagram& entry) {
        m_nLength = 4;
        m_pEntry = &entry;
    }
    // Writes the message's header and payload into the open datagram;
    // writes nothing when it would overrun the buffer (cannot happen: Send
    // splits first).
    void Append(const OutMessage& m);
    // Writes the datagram header with its number and closes the datagram.
    // Answers its length.
    uint32_t Close(uint32_t number);
    const unsigned char* GetData() const { return m_aBuffer; }

    void Reset(uint32_t room);

private:
    unsigned char m_aBuffer[MAXIMUM_MTU_SIZE];
    uint32_t m_nLength;
    uint32_t m_nRoom;
    SentDatagram* m_pEntry;  // the open datagram's history entry, or null
    bool m_bContinuous;      // the next datagram closed is marked continuous
};

}  // namespace RakNet

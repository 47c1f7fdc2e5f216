// Datagrams collected on the network thread to leave in one system call
// (UdpSocket::SendBatch). A connection's update often writes several
// datagrams, and a server's update writes some for every connection;
// one sendmmsg for all of them costs far less than a sendto each.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"

namespace RakNet {

class DatagramBatch {
public:
    static constexpr int kCapacity = 64;

    // False when the batch is full (send it first) or the datagram is
    // longer than MAXIMUM_MTU_SIZE; nothing is added then.
    bool Add(const unsigned char* data, uint32_t length, const SystemAddress& to);
    bool IsFull() const { return m_nCount == kCapacity; }
    bool IsEmpty() const { return m_nCount == 0; }
    int Count() const { return m_nCount; }
    void Clear() { m_nCount = 0; }

    const unsigned char* Data(int i) const { return m_aData[i]; }
    uint32_t Length(int i) const { return m_aLength[i]; }
    const SystemAddress& To(int i) const { return m_aTo[i]; }

private:
    int m_nCount = 0;
    uint32_t m_aLength[kCapacity];
    SystemAddress m_aTo[kCapacity];
    unsigned char m_aData[kCapacity][MAXIMUM_MTU_SIZE];
};

}  // namespace RakNet

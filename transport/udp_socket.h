// One IPv4 UDP socket of the peer: bind, send, and batched non-blocking
// receive straight into the structures the datagram hook sees.
#pragma once

#include <cstddef>

#include "transport/rak_net_types.h"

namespace RakNet {

class DatagramBatch;

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // host "" or null binds every local address; port 0 picks a free one.
    // Answers RAKNET_STARTED, SOCKET_PORT_ALREADY_IN_USE for every bind
    // failure (also an unusable host), or STARTUP_OTHER_FAILURE.
    StartupResult Bind(const char* host, unsigned short port);
    void Close();
    bool IsOpen() const { return m_nHandle >= 0; }

    // Fire and forget: a full send buffer or an unreachable host loses the
    // datagram, exactly as the network would.
    void SendTo(const void* data, size_t length, const SystemAddress& to) const;
    // Every datagram of the batch, in order, in as few system calls as the
    // send buffer allows; the same fire-and-forget rules as SendTo.
    void SendBatch(const DatagramBatch& batch) const;

    // Reads up to count waiting datagrams without blocking; each is cut to
    // MAXIMUM_MTU_SIZE bytes. Answers how many were read.
    int ReceiveBatch(RNS2RecvStruct* out, int count) const;

    // Waits until a datagram is readable or wakeHandle is signalled, at most
    // timeoutMs. Answers true when the socket is readable.
    bool Wait(int wakeHandle, int timeoutMs) const;

    int GetHandle() const { return m_nHandle; }
    const SystemAddress& GetBoundAddress() const { return m_BoundAddress; }

private:
    bool WaitForRoom() const;

    int m_nHandle = -1;
    SystemAddress m_BoundAddress;
};

}  // namespace RakNet

/*
 * Moves IPv4 datagrams through one non-blocking UDP socket. Bind opens it and records the address
 * the kernel assigned; while none is open, sends are dropped and receives give nothing. Single and
 * batched sends share one short wait for a full send buffer. On the receive side, Wait sleeps
 * until a datagram or a wake-up arrives, and ReceiveBatch then takes what is queued without
 * blocking.
 */
#include "transport/udp_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "transport/datagram_batch.h"

namespace RakNet {

namespace {

// Generous buffers: one connection streaming at full speed fills the
// default ones within a single 10 ms update.
const int kReceiveBufferBytes = 4 * 1024 * 1024;
const int kSendBufferBytes = 2 * 1024 * 1024;
// Bounds the stack arrays of ReceiveBatch; larger requests are cut to it.
const int kMaxBatch = 64;

// The address is copied as it stands because it is held in network order, while the port is held
// in host order and needs htons.
sockaddr_in ToSockaddr(const SystemAddress& a) {
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = a.address;
    sa.sin_port = htons(a.port);
    return sa;
}

}  // namespace

UdpSocket::~UdpSocket() {
    Close();
}

StartupResult UdpSocket::Bind(const char* host, unsigned short port) {
    // An earlier socket is given up first, even if the new bind then fails.
    Close();
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    // A null or empty host keeps INADDR_ANY. inet_pton takes only numeric addresses, so a host
    // name ends here, with the same result as an occupied port.
    if (host != nullptr && host[0] != '\0' && inet_pton(AF_INET, host, &sa.sin_addr) != 1) {
        return SOCKET_PORT_ALREADY_IN_USE;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return STARTUP_OTHER_FAILURE;
    }
    // The options are best effort: the kernel may grant smaller buffers, and binding goes on
    // regardless.
    int value = kReceiveBufferBytes;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, sizeof(value));
    value = kSendBufferBytes;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof(value));
    value = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value));
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        close(fd);
        return SOCKET_PORT_ALREADY_IN_USE;
    }
    // With port 0 the kernel picks the port, so the real one has to be read back.
    socklen_t length = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    m_nHandle = fd;
    m_BoundAddress.address = sa.sin_addr.s_addr;
    m_BoundAddress.port = ntohs(sa.sin_port);
    return RAKNET_STARTED;
}

void UdpSocket::Close() {
    if (m_nHandle >= 0) {
        close(m_nHandle);
        m_nHandle = -1;
    }
    m_BoundAddress = SystemAddress();
}

void UdpSocket::SendTo(const void* data, size_t length, const SystemAddress& to) const {
    if (m_nHandle < 0) {
        return;
    }
    sockaddr_in sa = ToSockaddr(to);
    for (;;) {
        ssize_t sent =
            sendto(m_nHandle, data, length, 0, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        // Only a full buffer is retried, and only while poll reports room in time; after any other
        // error the datagram is dropped silently.
        if (sent >= 0 || errno != EAGAIN || !WaitForRoom()) {
            return;
        }
    }
}

// The send buffer is full: wait briefly for room rather than lose a
// datagram the reliability layer would only have to resend.
bool UdpSocket::WaitForRoom() const {
    // Waits at most 5 ms; a time-out and a poll error both count as no room.
    pollfd p = {m_nHandle, POLLOUT, 0};
    return poll(&p, 1, 5) > 0;
}

void UdpSocket::SendBatch(const DatagramBatch& batch) const {
    if (m_nHandle < 0) {
        return;
    }
    const int count = batch.Count();
    // The headers only point into vectors and targets, so these arrays must live until the last
    // sendmmsg returns.
    mmsghdr headers[DatagramBatch::kCapacity];
    iovec vectors[DatagramBatch::kCapacity];
    sockaddr_in targets[DatagramBatch::kCapacity];
    for (int i = 0; i < count; ++i) {
        targets[i] = ToSockaddr(batch.To(i));
        vectors[i].iov_base = const_cast<unsigned char*>(batch.Data(i));
        vectors[i].iov_len = batch.Length(i);
        memset(&headers[i], 0, sizeof(headers[i]));
        headers[i].msg_hdr.msg_name = &targets[i];
        headers[i].msg_hdr.msg_namelen = sizeof(targets[i]);
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    int next = 0;
    while (next < count) {
        int sent = sendmmsg(m_nHandle, headers + next, count - next, 0);
        if (sent > 0) {
            // The kernel may take part of the batch: if 4 of 10 go, the next call offers the
            // remaining 6.
            next += sent;
        } else if (errno == EAGAIN) {
            // Still no room after the wait, so the rest of the batch is dropped.
            if (!WaitForRoom()) {
                return;
            }
        } else {
            ++next;  // this datagram cannot go (unreachable and the like); the rest still may
        }
    }
}

int UdpSocket::ReceiveBatch(RNS2RecvStruct* out, int count) const {
    if (m_nHandle < 0 || count <= 0) {
        return 0;
    }
    if (count > kMaxBatch) {
        count = kMaxBatch;
    }
    mmsghdr headers[kMaxBatch];
    iovec vectors[kMaxBatch];
    sockaddr_in senders[kMaxBatch];
    for (int i = 0; i < count; ++i) {
        vectors[i].iov_base = out[i].data;
        vectors[i].iov_len = sizeof(out[i].data);
        memset(&headers[i], 0, sizeof(headers[i]));
        headers[i].msg_hdr.msg_name = &senders[i];
        headers[i].msg_hdr.msg_namelen = sizeof(senders[i]);
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    int received = recvmmsg(m_nHandle, headers, count, MSG_DONTWAIT, nullptr);
    if (received <= 0) {
        return 0;
    }
    // One clock reading serves the whole batch, so its datagrams share the same timeRead.
    TimeUS now = GetTimeUS();
    for (int i = 0; i < received; ++i) {
        unsigned int length = headers[i].msg_len;
        if (length > sizeof(out[i].data)) {
            length = sizeof(out[i].data);
        }
        out[i].bytesRead = static_cast<int>(length);
        // Starting from a default address leaves nothing from an earlier use of this entry.
        out[i].systemAddress = SystemAddress();
        out[i].systemAddress.address = senders[i].sin_addr.s_addr;
        out[i].systemAddress.port = ntohs(senders[i].sin_port);
        out[i].timeRead = now;
    }
    return received;
}

bool UdpSocket::Wait(int wakeHandle, int timeoutMs) const {
    pollfd p[2] = {{m_nHandle, POLLIN, 0}, {wakeHandle, POLLIN, 0}};
    // A negative wakeHandle leaves only the socket to poll.
    int n = poll(p, wakeHandle >= 0 ? 2 : 1, timeoutMs);
    // A wake-up alone answers false, like a time-out. The wake handle is not read here, so it
    // stays readable until the caller drains it.
    return n > 0 && (p[0].revents & POLLIN) != 0;
}

}  // namespace RakNet

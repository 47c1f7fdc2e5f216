/*
 * Forwards UDP datagrams between clients and one server through a queue that drops, doubles and
 * holds them back. OpenPath gives a client a pair of sockets. The relay thread then loops in Run:
 * it polls the sockets, Receive drains the readable ones into Schedule, and SendDue sends what has
 * waited long enough. The paths and the queue are shared with the callers' threads under m_Lock,
 * which is not held during the poll.
 */
#include "tests/hardening/lossy_relay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxDatagram = 2048;
constexpr int kPollMs = 1;

// Answers a non-blocking UDP socket bound to host, or -1. Receive reads until nothing is left, so
// a blocking socket would stall the relay thread there while it holds the lock.
int OpenSocket(const char* host, sockaddr_in* bound) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    socklen_t size = sizeof(*bound);
    // Port 0 let the system choose, so the real port is known only after the bind.
    getsockname(fd, reinterpret_cast<sockaddr*>(bound), &size);
    return fd;
}

}  // namespace

LossyRelay::LossyRelay(int serverPort, const LinkConditions& link, uint32_t seed)
    : m_Link(link), m_Random(seed) {
    m_Server.sin_family = AF_INET;
    m_Server.sin_port = htons(static_cast<uint16_t>(serverPort));
    inet_pton(AF_INET, "127.0.0.1", &m_Server.sin_addr);
    // Started last, since Run reads the members set above as soon as it begins.
    m_Thread = std::thread([this] { Run(); });
}

LossyRelay::~LossyRelay() {
    m_bStop = true;
    // The thread must have ended before the sockets it polls are closed; the short poll timeout
    // keeps this wait brief.
    m_Thread.join();
    for (auto& entry : m_Paths) {
        close(entry.second.clientFd);
        close(entry.second.serverFd);
    }
}

int LossyRelay::OpenPath(const std::string& clientHost) {
    sockaddr_in clientSide = {};
    sockaddr_in serverSide = {};
    Path path;
    path.clientFd = OpenSocket("127.0.0.1", &clientSide);
    path.serverFd = OpenSocket(clientHost.c_str(), &serverSide);
    if (path.clientFd < 0 || path.serverFd < 0) {
        close(path.clientFd);
        close(path.serverFd);
        return 0;
    }
    int port = ntohs(clientSide.sin_port);
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Paths[port] = path;
    return port;
}

void LossyRelay::ClosePath(int port) {
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Paths.find(port);
    if (found != m_Paths.end()) {
        close(found->second.clientFd);
        close(found->second.serverFd);
        m_Paths.erase(found);
    }
}

void LossyRelay::Run() {
    while (!m_bStop) {
        std::vector<pollfd> fds;
        std::vector<std::pair<int, bool>> owners;  // (path, from the client)
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            for (const auto& entry : m_Paths) {
                fds.push_back({entry.second.clientFd, POLLIN, 0});
                owners.emplace_back(entry.first, true);
                fds.push_back({entry.second.serverFd, POLLIN, 0});
                owners.emplace_back(entry.first, false);
            }
        }
        poll(fds.data(), fds.size(), kPollMs);
        for (size_t i = 0; i < fds.size(); i++) {
            if ((fds[i].revents & POLLIN) != 0) {
                Receive(owners[i].first, owners[i].second);
            }
        }
        SendDue();
    }
}

void LossyRelay::Receive(int port, bool fromClient) {
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Paths.find(port);
    if (found == m_Paths.end()) {
        return;
    }
    Path& path = found->second;
    uint8_t data[kMaxDatagram];
    sockaddr_in from = {};
    socklen_t size = sizeof(from);
    for (;;) {
        ssize_t n = recvfrom(fromClient ? path.clientFd : path.serverFd, data, sizeof(data), 0,
                             reinterpret_cast<sockaddr*>(&from), &size);
        if (n <= 0) {
            return;
        }
        if (fromClient) {
            // Taken from every datagram, so replies follow the client if its source port changes.
            path.client = from;
            path.bKnowsClient = true;
        }
        Schedule(port, fromClient, data, static_cast<size_t>(n));
    }
}

// Under the lock: each datagram is lost, or goes once or twice, each copy
// after its own delay, so that copies and neighbours also change places.
void LossyRelay::Schedule(int port, bool toServer, const uint8_t* data, size_t length) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> jitter(-m_Link.jitterMs, m_Link.jitterMs);
    // The draw lies in [0, 1), so a loss of 0 drops nothing and a loss of 1 drops everything.
    if (chance(m_Random) < m_Link.loss) {
        m_nLost++;
        return;
    }
    int copies = chance(m_Random) < m_Link.duplication ? 2 : 1;
    m_nDuplicated += static_cast<uint64_t>(copies - 1);
    for (int i = 0; i < copies; i++) {
        // With a delay of 50 and a jitter of 20 a copy waits 30 to 70 ms. One read at 0 that draws
        // +20 leaves at 70, after one read at 5 that draws -20 and leaves at 35.
        auto due = Clock::now() + std::chrono::milliseconds(m_Link.delayMs + jitter(m_Random));
        m_Delayed.push({due, port, toServer, std::vector<uint8_t>(data, data + length)});
    }
}

void LossyRelay::SendDue() {
    std::lock_guard<std::mutex> guard(m_Lock);
    auto now = Clock::now();
    // The queue keeps the earliest due time on top, so the first entry not yet due ends the loop.
    while (!m_Delayed.empty() && m_Delayed.top().due <= now) {
        const Delayed& item = m_Delayed.top();
        auto found = m_Paths.find(item.port);
        if (found != m_Paths.end()) {
            const Path& path = found->second;
            if (item.bToServer) {
                sendto(path.serverFd, item.data.data(), item.data.size(), 0,
                       reinterpret_cast<const sockaddr*>(&m_Server), sizeof(m_Server));
                m_nRelayed++;
            } else if (path.bKnowsClient) {
                sendto(path.clientFd, item.data.data(), item.data.size(), 0,
                       reinterpret_cast<const sockaddr*>(&path.client), sizeof(path.client));
                m_nRelayed++;
            }
        }
        // Entries whose path is gone or whose client is still unknown are discarded here
        // uncounted. The pop comes last because item refers into the queue.
        m_Delayed.pop();
    }
}

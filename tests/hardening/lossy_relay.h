// A UDP relay on 127.0.0.1 between clients and one server that loses,
// duplicates and delays datagrams in both directions, as a poor link does.
// Each client gets a path of its own: a port to connect to, and a socket
// towards the server bound to an address of the client's choosing in
// 127.0.0.0/8, so that the server tells clients apart by address (and a
// ban shuts out one client only).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

struct LinkConditions {
    double loss = 0.10;
    double duplication = 0.02;
    int delayMs = 50;
    int jitterMs = 20;
};

class LossyRelay {
public:
    LossyRelay(int serverPort, const LinkConditions& link, uint32_t seed);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // A new path; answers the port on 127.0.0.1 that the client connects
    // to, 0 when its sockets could not be opened. The server sees the
    // client at clientHost (an address in 127.0.0.0/8) and a new port.
    int OpenPath(const std::string& clientHost);
    // The path goes with whatever it still holds.
    void ClosePath(int port);

    // Datagrams relayed, lost and duplicated so far, both ways.
    uint64_t Relayed() const { return m_nRelayed.load(); }
    uint64_t Lost() const { return m_nLost.load(); }
    uint64_t Duplicated() const { return m_nDuplicated.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Path {
        int clientFd = -1;  // the client's side, on 127.0.0.1
        int serverFd = -1;  // towards the server, on the client's host
        sockaddr_in client = {};
        bool bKnowsClient = false;
    };
    struct Delayed {
        Clock::time_point due;
        int port;  // the path
        bool bToServer;
        std::vector<uint8_t> data;
        bool operator>(const Delayed& other) const { return due > other.due; }
    };

    void Run();
    void Receive(int port, bool fromClient);
    void Schedule(int port, bool toServer, const uint8_t* data, size_t length);
    void SendDue();

    sockaddr_in m_Server = {};
    LinkConditions m_Link;
    std::mutex m_Lock;
    std::map<int, Path> m_Paths;  // by client port
    std::priority_queue<Delayed, std::vector<Delayed>, std::greater<Delayed>> m_Delayed;
    std::mt19937 m_Random;
    std::atomic<bool> m_bStop{false};
    std::atomic<uint64_t> m_nRelayed{0};
    std::atomic<uint64_t> m_nLost{0};
    std::atomic<uint64_t> m_nDuplicated{0};
    std::thread m_Thread;
};

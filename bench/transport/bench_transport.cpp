// Load driver for the peer on loopback.
//   (a) one connection streaming RELIABLE_ORDERED messages of 32 bytes and
//       of 1 KB: messages delivered per second and CPU time per message
//       (whole process: both peers and their network threads), then the
//       same workload on ENet in the same run, and the ratio of the two;
//   (b) 100 connections, each sent 3,300 small UNRELIABLE messages per
//       second by the server: the CPU share of the server's network thread.
// Usage: bench_transport [seconds per run, default 3] [a | a32 | b: only
//        that workload, a32 being (a) with 32-byte messages alone]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/transport/enet_stream.h"
#include "bench/transport/stream_result.h"
#include "transport/rak_peer_interface.h"

using namespace RakNet;
using Clock = std::chrono::steady_clock;

namespace {

// Thread ids of this process, probed by their stat files: thread ids are
// handed out just above the process id.
std::set<int> ThreadIds() {
    std::set<int> ids;
    // The first field of the stat file is the process id, where the probing starts.
    int pid = 0;
    {
        std::ifstream stat("/proc/self/stat");
        stat >> pid;
    }
    for (int tid = pid; tid < pid + 4096; ++tid) {
        std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
        if (f.good()) {
            ids.insert(tid);
        }
    }
    return ids;
}

// User plus system CPU seconds of one thread of this process.
double ThreadCpuSeconds(int tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(f, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) {
        // A thread that is gone or was not found has no stat file and counts as 0.
        return 0;
    }
    // Starts at field 3, just after the closing parenthesis and its space, as the name before it
    // may hold spaces.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / 100.0;  // clock ticks of 10 ms
}

// Ends the program on failure, so callers need no null check.
RakPeerInterface* Start(unsigned int slots) {
    RakPeerInterface* peer = RakPeerInterface::GetInstance();
    // Port 0 lets the system pick a free port, so many peers can run side by side; AddressOf and
    // Connect ask for it afterwards.
    SocketDescriptor sd(0, "127.0.0.1");
    if (peer->Startup(slots, &sd, 1) != RAKNET_STARTED) {
        fprintf(stderr, "start-up failed\n");
        exit(1);
    }
    peer->SetMaximumIncomingConnections(static_cast<unsigned short>(slots));
    return peer;
}

// Packets ahead of the wanted one are thrown away, so waits must follow the order in which the
// packets arrive. Those behind it stay queued.
bool WaitFor(RakPeerInterface* peer, unsigned char id, int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        while (Packet* p = peer->Receive()) {
            // Read before the packet is given back, since its data must not be touched after that.
            bool hit = p->data[0] == id;
            peer->DeallocatePacket(p);
            if (hit) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

SystemAddress AddressOf(RakPeerInterface* peer) {
    return SystemAddress("127.0.0.1", peer->GetBoundAddress().GetPort());
}

// Waits on the client's side only. The server's own notice stays in its queue: Stream waits for
// it, and Fanout empties the queue later.
bool Connect(RakPeerInterface* client, RakPeerInterface* server) {
    client->Connect("127.0.0.1", server->GetBoundAddress().GetPort(), nullptr, 0);
    return WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED, 5000);
}

// The calling thread sends from the client while a second thread receives on the server. The
// published count links them: the sender holds back when too much is in flight, and the result is
// the rise of that count over the run.
StreamResult Stream(int size, double seconds) {
    RakPeerInterface* server = Start(2);
    RakPeerInterface* client = Start(1);
    if (!Connect(client, server) || !WaitFor(server, ID_NEW_INCOMING_CONNECTION, 2000)) {
        fprintf(stderr, "connect failed\n");
        exit(1);
    }
    std::atomic<uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        // Counted here, published in steps: a shared counter bumped per
        // message would cost more than some of what is measured.
        uint64_t count = 0;
        while (!stop.load()) {
            Packet* p = server->Receive();
            if (p == nullptr) {
                // An empty queue publishes the remainder. Otherwise up to 255 counted messages
                // would stay hidden from the sender and the result.
                received.store(count, std::memory_order_relaxed);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            // The id test comes first, so the library's own packets are not counted. The mask is
            // zero on every 256th message.
            if (p->data[0] >= ID_USER_PACKET_ENUM && (++count & 255) == 0) {
                received.store(count, std::memory_order_relaxed);
            }
            server->DeallocatePacket(p);
        }
    });
    std::vector<char> message(size, 'x');
    // Marks the message as user data by its first byte, which the receiver checks.
    message[0] = static_cast<char>(ID_USER_PACKET_ENUM);
    SystemAddress target = AddressOf(server);
    // Keep a bounded amount in flight so the queues measure throughput, not
    // memory growth.
    const uint64_t window = size <= 64 ? 100000 : 8000;
    uint64_t sent = 0;
    double cpu0 = ProcessCpuSeconds();
    auto t0 = Clock::now();
    uint64_t r0 = received.load();
    auto end = t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        // Checked once per batch of 256, so the limit can be passed by part of a batch: with
        // 100000, sending stops at 391 * 256 = 100096 if nothing has arrived.
        if (sent - received.load(std::memory_order_relaxed) >= window) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        for (int i = 0; i < 256; ++i) {
            client->Send(message.data(), size, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
        }
        sent += 256;
    }
    StreamResult result;
    result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Counts what was delivered by now, not what was sent; messages still in flight are left out.
    result.messages = received.load() - r0;
    result.cpuSeconds = ProcessCpuSeconds() - cpu0;
    stop.store(true);
    // The receiver uses the server peer, so it is joined before the peers are destroyed.
    receiver.join();
    RakPeerInterface::DestroyInstance(client);
    RakPeerInterface::DestroyInstance(server);
    return result;
}

// MB here means 1e6 bytes: 1,000,000 messages of 32 bytes a second print as 32.0 MB/s.
void PrintStream(const char* who, int size, const StreamResult& r) {
    printf("(a) %-9s reliable ordered %4d B: %10.0f messages/s  %8.1f MB/s  %6.3f us CPU/message\n",
           who, size, r.MessagesPerSecond(), r.MessagesPerSecond() * size / 1e6,
           r.CpuUsPerMessage());
}

// Both libraries on the same workload, one after the other in this process.
// A ratio above 1 is in the transport's favour.
void CompareStreams(int size, double seconds) {
    StreamResult ours = Stream(size, seconds);
    PrintStream("transport", size, ours);
    StreamResult enet;
    if (!EnetStream(size, seconds, enet)) {
        printf("(a) ENet could not connect on loopback\n");
        return;
    }
    PrintStream("ENet", size, enet);
    // The two ratios are turned opposite ways, because less CPU is better but more messages are.
    // At 2 us for ENet and 1 us for the transport this gives 2.00. A zero divisor gives 0.
    double cpuRatio =
        ours.CpuUsPerMessage() > 0 ? enet.CpuUsPerMessage() / ours.CpuUsPerMessage() : 0;
    double rateRatio =
        enet.MessagesPerSecond() > 0 ? ours.MessagesPerSecond() / enet.MessagesPerSecond() : 0;
    printf("(a) ratio %4d B: CPU/message ENet/transport %.2f, messages/s transport/ENet %.2f\n",
           size, cpuRatio, rateRatio);
}

// The server sends to all connections in ticks while one thread drains all clients. CPU time is
// read for the server's network thread alone, which is told apart by comparing thread ids around
// the server's start.
void Fanout(int connections, int perSecond, double seconds) {
    std::set<int> before = ThreadIds();
    RakPeerInterface* server = Start(static_cast<unsigned int>(connections));
    // Taken before the first client starts, as the clients' threads would otherwise show up as new
    // too. If several ids are new, the loop keeps the highest.
    std::set<int> after = ThreadIds();
    int networkThread = 0;
    for (int tid : after) {
        if (before.count(tid) == 0) {
            networkThread = tid;
        }
    }
    std::vector<RakPeerInterface*> clients;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(Start(1));
        if (!Connect(clients.back(), server)) {
            fprintf(stderr, "client %d did not connect\n", i);
            exit(1);
        }
    }
    std::vector<SystemAddress> targets;
    for (RakPeerInterface* c : clients) {
        targets.push_back(AddressOf(c));
    }
    std::atomic<uint64_t> received{0};
    std::atomic<bool> stop{false};
    // By now Connect has finished reading from the clients, so this thread is their only reader.
    std::thread receiver([&] {
        while (!stop.load()) {
            bool any = false;
            for (RakPeerInterface* c : clients) {
                while (Packet* p = c->Receive()) {
                    any = true;
                    if (p->data[0] >= ID_USER_PACKET_ENUM) {
                        received.fetch_add(1, std::memory_order_relaxed);
                    }
                    c->DeallocatePacket(p);
                }
            }
            // Sleeps only after a full pass over the clients found nothing.
            if (!any) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
    });
    // Clears the notices left from connecting before the measurement starts.
    while (server->Receive() != nullptr) {
    }
    char message[12] = {static_cast<char>(ID_USER_PACKET_ENUM), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const int tickMs = 10;
    // 3300 a second in ticks of 10 ms makes 33 per connection, or 3300 sends per tick for 100
    // connections.
    const int perTick = perSecond * tickMs / 1000;
    double net0 = ThreadCpuSeconds(networkThread);
    uint64_t r0 = received.load();
    auto t0 = Clock::now();
    auto next = t0;
    uint64_t sent = 0;
    while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
        for (int k = 0; k < perTick; ++k) {
            for (const SystemAddress& t : targets) {
                server->Send(message, sizeof(message), HIGH_PRIORITY, UNRELIABLE, 0, t, false);
                ++sent;
            }
        }
        while (Packet* p = server->Receive()) {
            server->DeallocatePacket(p);
        }
        next += std::chrono::milliseconds(tickMs);
        // Sleeps until a fixed schedule rather than for a fixed time, so the time spent sending
        // does not lower the rate.
        std::this_thread::sleep_until(next);
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    double net = ThreadCpuSeconds(networkThread) - net0;
    // The CPU and time readings are already taken, so this pause only lets the last messages
    // arrive and be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint64_t got = received.load() - r0;
    stop.store(true);
    receiver.join();
    printf(
        "(b) %d connections x %d UNRELIABLE/s: sent %.0f/s, received %.0f/s (%.1f%%), "
        "server network thread %.1f%% of one core, %.0f ns CPU/message\n",
        connections, perSecond, sent / elapsed, got / elapsed, sent ? 100.0 * got / sent : 0.0,
        100.0 * net / elapsed, sent ? net / sent * 1e9 : 0.0);
    // Safe only after the join above, since the receiver thread loops over these peers.
    for (RakPeerInterface* c : clients) {
        RakPeerInterface::DestroyInstance(c);
    }
    RakPeerInterface::DestroyInstance(server);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    // atof gives 0 for text that is not a number, so that falls back to 3 seconds as well.
    if (seconds <= 0) {
        seconds = 3.0;
    }
    std::string only = argc > 2 ? argv[2] : "";
    // Without a second argument both workloads run. One starting with a selects the streams, and
    // a32 leaves out the 1024-byte one.
    if (only.empty() || only[0] == 'a') {
        printf(
            "(a) one connection on loopback, both peers in this process; messages/s = messages\n"
            "    delivered to the receiving application per second of wall time, CPU/message =\n"
            "    CPU time of the whole process (every thread) per delivered message\n");
        CompareStreams(32, seconds);
        if (only != "a32") {
            CompareStreams(1024, seconds);
        }
    }
    if (only.empty() || only == "b") {
        Fanout(100, 3300, seconds);
    }
    return 0;
}

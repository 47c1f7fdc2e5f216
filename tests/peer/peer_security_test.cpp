// Hostile input on the peer's datagram path: handshake floods stay within
// their caps and random bytes change nothing a genuine client depends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/peer/test_pair.h"
#include "transport/offline_messages.h"

using namespace RakNet;
using peer_test::TestPair;

namespace {

int CountReplies(RakPeer& server, unsigned char id) {
    int n = 0;
    for (const auto& d : server.TakeOutboxForTest()) {
        n += !d.m_vData.empty() && d.m_vData[0] == id;
    }
    return n;
}

void SendRequest2(RakPeer& server, const SystemAddress& from, uint64_t guid, TimeUS now) {
    unsigned char request[34];
    int n = OfflineMessages::WriteRequest2(request, SystemAddress("127.0.0.1", 60123), 1492,
                                           RakNetGUID(guid));
    server.ProcessDatagramForTest(request, n, from, now);
}

// Which of the sources the server holds a handshake for, in order.
std::vector<bool> Pending(RakPeer& server, const std::vector<SystemAddress>& sources) {
    std::vector<bool> pending;
    for (const SystemAddress& a : sources) {
        pending.push_back(server.GetConnectionState(a) == IS_CONNECTING);
    }
    return pending;
}

// Requests from `count` sources, one after the other; answers the sources.
std::vector<SystemAddress> Flood(RakPeer& server, int count,
                                 const std::function<SystemAddress(int)>& source) {
    std::vector<SystemAddress> sources;
    for (int i = 0; i < count; ++i) {
        sources.push_back(source(i));
        SendRequest2(server, sources.back(), 100 + i, 1000000 + i * 1000);
    }
    return sources;
}

// True for the last `newest` of `count`.
std::vector<bool> Newest(int count, int newest) {
    std::vector<bool> v(count, false);
    std::fill(v.end() - newest, v.end(), true);
    return v;
}

}  // namespace

// Forged requests used to take every pending handshake and keep it, and the
// newest request was refused; now each request is answered and the oldest
// unverified handshake gives way, so the caps still hold.
TEST(PeerSecurity, PendingHandshakesFromOneAddressAreCappedKeepingTheNewest) {
    RakPeer server;
    server.StartupForTest(100, SystemAddress("127.0.0.1", 60123), 1);
    server.SetMaximumIncomingConnections(100);
    auto sources = Flood(server, 100, [](int i) {
        return SystemAddress("127.0.0.1", static_cast<uint16_t>(2000 + i));
    });
    EXPECT_EQ(CountReplies(server, ID_OPEN_CONNECTION_REPLY_2), 100);
    EXPECT_EQ(Pending(server, sources), Newest(100, RakPeer::kMaxPendingPerAddress));
    // Another address keeps its own.
    SendRequest2(server, SystemAddress("127.0.0.2", 2000), 999, 2000000);
    EXPECT_EQ(CountReplies(server, ID_OPEN_CONNECTION_REPLY_2), 1);
    EXPECT_EQ(Pending(server, sources), Newest(100, RakPeer::kMaxPendingPerAddress));
}

TEST(PeerSecurity, PendingHandshakesOverallAreCappedAndFreedByTheHandshakeLimit) {
    RakPeer server;
    server.StartupForTest(100, SystemAddress("127.0.0.1", 60123), 1);
    server.SetMaximumIncomingConnections(100);
    auto sources = Flood(server, 200, [](int i) {
        char ip[32];
        snprintf(ip, sizeof(ip), "10.0.%d.%d", i / 200, i % 200 + 1);
        return SystemAddress(ip, 4000);
    });
    EXPECT_EQ(CountReplies(server, ID_OPEN_CONNECTION_REPLY_2), 200);
    EXPECT_EQ(Pending(server, sources), Newest(200, RakPeer::kMaxPendingTotal));
    // Ten seconds later the unanswered handshakes are gone.
    server.RunForTest(1200000 + 10100000);
    EXPECT_EQ(Pending(server, sources), std::vector<bool>(200, false));
}

// With every slot held by unverified handshakes a new client was told the
// server was full.
TEST(PeerSecurity, UnverifiedHandshakesGiveWayWhenNoSlotIsFree) {
    RakPeer server;
    server.StartupForTest(4, SystemAddress("127.0.0.1", 60123), 1);
    server.SetMaximumIncomingConnections(4);
    auto sources = Flood(server, 6, [](int i) {
        return SystemAddress(("10.0.0." + std::to_string(i + 1)).c_str(), 4000);
    });
    EXPECT_EQ(CountReplies(server, ID_OPEN_CONNECTION_REPLY_2), 6);
    EXPECT_EQ(Pending(server, sources), Newest(6, 4));
}

TEST(PeerSecurity, FloodsOfOpenConnectionRequestsKeepNoState) {
    RakPeer server;
    server.StartupForTest(4, SystemAddress("127.0.0.1", 60123), 1);
    server.SetMaximumIncomingConnections(4);
    unsigned char request[1464];
    int n = OfflineMessages::WriteRequest1(request, 1492);
    for (int i = 0; i < 5000; ++i) {
        server.ProcessDatagramForTest(request, n,
                                      SystemAddress("10.1.2.3", static_cast<uint16_t>(i)), 1000000);
    }
    EXPECT_EQ(CountReplies(server, ID_OPEN_CONNECTION_REPLY_1), 5000);
    EXPECT_EQ(server.GetIndexFromSystemAddress(SystemAddress("10.1.2.3", 7)), -1);
}

// Random datagrams, some dressed as offline messages or connected data, from
// a stranger and from a connected client; afterwards a new client still
// connects and the old connection still carries messages.
TEST(PeerSecurity, RandomDatagramsNeitherCrashNorBlockNewClients) {
    TestPair pair(8, 1);
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    std::mt19937 rng(12345);
    SystemAddress stranger("127.0.0.9", 9999);
    std::vector<unsigned char> d;
    for (int i = 0; i < 20000; ++i) {
        size_t length = rng() % 64 + (rng() % 16 == 0 ? 1400 : 0);
        d.resize(length);
        for (auto& b : d) {
            b = static_cast<unsigned char>(rng());
        }
        if (length > 20 && rng() % 4 == 0) {
            memcpy(d.data() + 1, OfflineMessages::kMagic, 16);
            d[0] = static_cast<unsigned char>(rng() % 30);
        }
        pair.server.ProcessDatagramForTest(d.data(), static_cast<int>(d.size()), stranger,
                                           pair.now);
        if (i % 10 == 0) {
            pair.server.RunForTest(pair.now);
            pair.now += 1000;
        }
    }
    pair.server.TakeOutboxForTest();
    TestPair::Drain(pair.server);
    ASSERT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTED);
    pair.serverPackets.clear();
    const char app[2] = {static_cast<char>(150), 1};
    pair.client.Send(app, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverAddress, false);
    pair.Run(20);
    ASSERT_EQ(pair.serverPackets.size(), 1u);
    EXPECT_EQ(pair.serverPackets[0][0], 150);
    SendRequest2(pair.server, SystemAddress("127.0.0.3", 3000), 4242, pair.now);
    EXPECT_EQ(CountReplies(pair.server, ID_OPEN_CONNECTION_REPLY_2), 1);

    // Now the same at the connected client's address, as a forger would.
    for (int i = 0; i < 5000; ++i) {
        d.resize(rng() % 200 + 3);
        for (auto& b : d) {
            b = static_cast<unsigned char>(rng());
        }
        d[0] |= 0x80;
        pair.server.ProcessDatagramForTest(d.data(), static_cast<int>(d.size()), pair.clientAddress,
                                           pair.now);
    }
    pair.server.RunForTest(pair.now);
    pair.server.TakeOutboxForTest();
    for (const auto& p : TestPair::Drain(pair.server)) {
        // Nothing the transport itself reports can be forged.
        EXPECT_TRUE(p[0] >= ID_TIMESTAMP || p[0] == ID_SND_RECEIPT_ACKED ||
                    p[0] == ID_SND_RECEIPT_LOSS || p[0] == ID_CONNECTION_LOST ||
                    p[0] == ID_DISCONNECTION_NOTIFICATION)
            << int(p[0]);
    }
}

TEST(PeerSecurity, ForgedConnectionEventsFromTheWireAreDropped) {
    TestPair pair;
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    pair.serverPackets.clear();
    for (unsigned char id :
         {ID_CONNECTION_LOST, ID_CONNECTION_ATTEMPT_FAILED, ID_NEW_INCOMING_CONNECTION,
          ID_ALREADY_CONNECTED, static_cast<DefaultMessageIDTypes>(26)}) {
        unsigned char message[4] = {id, 1, 2, 3};
        pair.client.Send(reinterpret_cast<const char*>(message), 4, HIGH_PRIORITY, RELIABLE_ORDERED,
                         0, pair.serverAddress, false);
    }
    const char app[2] = {static_cast<char>(200), 7};
    pair.client.Send(app, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverAddress, false);
    pair.Run(10);
    ASSERT_EQ(pair.serverPackets.size(), 1u);
    EXPECT_EQ(pair.serverPackets[0][0], 200);
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTED);
}

namespace {

const int kFloodId = 200;
const int kFloodBytes = 1000;
const uint32_t kAllowance = 64 * 1024;
// Flood messages that fit in the allowance, each counted with its record.
const int kFits = static_cast<int>(kAllowance / (sizeof(Packet) + kFloodBytes));

int CountId(const std::vector<std::pair<int, bool>>& packets, int id) {
    int n = 0;
    for (const auto& p : packets) {
        n += p.first == id;
    }
    return n;
}

// A connected pair whose server allows kAllowance bytes per connection to
// wait for Receive.
class QueueAllowanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        pair.server.SetMaxQueuedBytes(kAllowance);
        ASSERT_TRUE(pair.Connect(nullptr, 0));
    }
    void SendFlood(int count) {
        std::vector<char> message(kFloodBytes, 'x');
        message[0] = static_cast<char>(kFloodId);
        for (int i = 0; i < count; ++i) {
            pair.client.Send(message.data(), kFloodBytes, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                             pair.serverAddress, false);
        }
    }
    // Three allowances' worth while the server's application takes nothing.
    void FloodAnIdleServer() {
        pair.drainServer = false;
        SendFlood(3 * kFits);
        pair.Run(300);
    }
    TestPair pair;
};

}  // namespace

// A client that sent faster than the application took its messages grew
// the queue of packets waiting for Receive without bound.
TEST_F(QueueAllowanceTest, FloodPastTheAllowanceClosesTheConnectionAsLost) {
    FloodAnIdleServer();
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_DISCONNECTED);
    std::vector<std::pair<int, bool>> packets = TestPair::DrainOrigins(pair.server);
    EXPECT_EQ(CountId(packets, kFloodId), kFits);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back(), std::make_pair(static_cast<int>(ID_CONNECTION_LOST), true));
}

TEST_F(QueueAllowanceTest, ApplicationTakingItsMessagesKeepsAFastClientConnected) {
    pair.serverPackets.clear();
    // More than the allowance in all, but taken a step at a time.
    for (int round = 0; round < 6; ++round) {
        SendFlood(kFits / 2);
        pair.Run(20);
    }
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTED);
    int flood = 0;
    for (const auto& p : pair.serverPackets) {
        flood += p[0] == kFloodId;
    }
    EXPECT_EQ(flood, 6 * (kFits / 2));
}

// The messages a closed flooder left waiting were still counted against
// its slot, so the next client there was closed at its first message.
TEST_F(QueueAllowanceTest, NextConnectionOnAFloodersSlotIsNotChargedForItsBacklog) {
    FloodAnIdleServer();
    ASSERT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_DISCONNECTED);
    // The same client comes back while the backlog still waits.
    pair.client.CloseConnection(pair.serverAddress, false, 0, LOW_PRIORITY);
    pair.Run(1);
    pair.clientPackets.clear();
    ASSERT_EQ(pair.client.Connect("127.0.0.1", pair.serverAddress.port, nullptr, 0, nullptr, 0, 12,
                                  500, 0),
              CONNECTION_ATTEMPT_STARTED);
    pair.Run(50);
    ASSERT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTED);
    EXPECT_EQ(pair.server.GetIndexFromSystemAddress(pair.clientAddress), 0);
    SendFlood(kFits / 2);
    pair.Run(50);
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTED);
    std::vector<std::pair<int, bool>> packets = TestPair::DrainOrigins(pair.server);
    EXPECT_EQ(CountId(packets, kFloodId), kFits + kFits / 2);
    EXPECT_EQ(CountId(packets, ID_NEW_INCOMING_CONNECTION), 1);
}

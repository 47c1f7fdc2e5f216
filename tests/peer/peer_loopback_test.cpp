// Server and clients over real sockets on 127.0.0.1 with ephemeral ports,
// each with its own network thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "transport/bit_stream.h"
#include "transport/offline_messages.h"
#include "transport/rak_peer.h"
#include "transport/rak_peer_interface.h"
#include "transport/udp_socket.h"

using namespace RakNet;

namespace {

// A packet copied out of the peer, so that it can be kept after the packet itself has been given
// back.
struct Received {
    std::vector<unsigned char> data;
    SystemAddress from;
    // The sender's slot, or -1 where the packet carried none.
    int index = -1;
};

// Peers come from GetInstance and must go back through DestroyInstance, not delete, also when a
// failed assertion leaves the test early.
struct PeerDeleter {
    void operator()(RakPeerInterface* p) const { RakPeerInterface::DestroyInstance(p); }
};
typedef std::unique_ptr<RakPeerInterface, PeerDeleter> PeerPtr;

// Port 0 lets the system pick a free port, so tests can run side by side; PortOf tells which one
// it was. Clients are started with one slot and no incoming connections, servers with room for
// both.
PeerPtr StartPeer(unsigned int slots, unsigned short incoming, const char* host = "127.0.0.1") {
    PeerPtr peer(RakPeerInterface::GetInstance());
    SocketDescriptor sd(0, host);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(peer->Startup(slots, &sd, 1), RAKNET_STARTED);
    peer->SetMaximumIncomingConnections(incoming);
    return peer;
}

unsigned short PortOf(const PeerPtr& peer) {
    return peer->GetBoundAddress().GetPort();
}

// Receives on the peer until `done` says so or the time is up.
std::vector<Received> ReceiveUntil(RakPeerInterface* peer, int ms,
                                   const std::function<bool(const std::vector<Received>&)>& done) {
    // Running out of time is not an error here: the caller gets what arrived and checks it. A
    // predicate that just returns false listens for the whole time, which is how tests check that
    // something does not arrive.
    std::vector<Received> got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // The queue is emptied before the predicate is asked, so the result can hold packets that
        // came after the one waited for. The predicate sees everything received in this call, not
        // only the newest packet.
        while (Packet* p = peer->Receive()) {
            Received r;
            r.data.assign(p->data, p->data + p->length);
            r.from = p->systemAddress;
            // 0xFFFF is the index of an address without a slot; it becomes -1, the value the index
            // lookup also gives for an unknown address.
            r.index = p->systemAddress.systemIndex == 0xFFFF ? -1 : p->systemAddress.systemIndex;
            got.push_back(r);
            peer->DeallocatePacket(p);
        }
        if (done(got)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

bool HasId(const std::vector<Received>& got, int id) {
    for (const Received& r : got) {
        if (!r.data.empty() && r.data[0] == id) {
            return true;
        }
    }
    return false;
}

// Packets that arrive before the wanted id are taken from the peer too and are found only in the
// result; a later wait does not see them again.
std::vector<Received> WaitForId(RakPeerInterface* peer, int id, int ms = 3000) {
    return ReceiveUntil(peer, ms, [id](const std::vector<Received>& g) { return HasId(g, id); });
}

const char kPassword[4] = {'a', 'b', 'c', 0};

// A server with `clients` connected clients.
struct Network {
    // The clients connect one after another, each finished on both sides before the next starts.
    // This also takes the handshake packets out of both queues, so a test begins without them.
    explicit Network(int clients, unsigned int slots = 8) {
        server = StartPeer(slots, static_cast<unsigned short>(slots));
        server->SetIncomingPassword(kPassword, 4);
        server->SetOccasionalPing(true);
        for (int i = 0; i < clients; ++i) {
            PeerPtr c = StartPeer(1, 0);
            EXPECT_EQ(c->Connect("127.0.0.1", PortOf(server), kPassword, 4),
                      CONNECTION_ATTEMPT_STARTED);
            auto got = WaitForId(c.get(), ID_CONNECTION_REQUEST_ACCEPTED);
            EXPECT_TRUE(HasId(got, ID_CONNECTION_REQUEST_ACCEPTED));
            auto incoming = WaitForId(server.get(), ID_NEW_INCOMING_CONNECTION);
            EXPECT_TRUE(HasId(incoming, ID_NEW_INCOMING_CONNECTION));
            clients_.push_back(std::move(c));
        }
    }
    SystemAddress ServerAddress() const { return SystemAddress("127.0.0.1", PortOf(server)); }
    SystemAddress ClientAddress(int i) const {
        return SystemAddress("127.0.0.1", PortOf(clients_[i]));
    }
    RakPeerInterface* Client(int i) { return clients_[i].get(); }

    // Members are destroyed in reverse order, so the clients go before the server they are
    // connected to.
    PeerPtr server;
    std::vector<PeerPtr> clients_;
};

// Keeps the ids from ID_USER_PACKET_ENUM upwards, which leaves out the peer's own notices such as
// a lost connection.
std::vector<Received> AppMessages(const std::vector<Received>& got) {
    std::vector<Received> out;
    for (const Received& r : got) {
        if (!r.data.empty() && r.data[0] >= ID_USER_PACKET_ENUM) {
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace

TEST(PeerLoopback, HandshakeSurfacesBothSidesWithExactLengths) {
    PeerPtr server = StartPeer(4, 4);
    server->SetIncomingPassword(kPassword, 4);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_EQ(client->Connect("127.0.0.1", PortOf(server), kPassword, 4),
              CONNECTION_ATTEMPT_STARTED);
    // A second attempt to the same endpoint is turned down while the first is running, and with
    // another result once connected, as the last Connect below shows.
    EXPECT_EQ(client->Connect("127.0.0.1", PortOf(server), kPassword, 4),
              CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS);
    auto atClient = WaitForId(client.get(), ID_CONNECTION_REQUEST_ACCEPTED);
    auto atServer = WaitForId(server.get(), ID_NEW_INCOMING_CONNECTION);
    ASSERT_TRUE(HasId(atClient, ID_CONNECTION_REQUEST_ACCEPTED));
    ASSERT_TRUE(HasId(atServer, ID_NEW_INCOMING_CONNECTION));
    // back() is the awaited packet as long as nothing follows it in the same drain; the lengths
    // are those of the wire messages, 88 and 86 bytes.
    EXPECT_EQ(atClient.back().data.size(), 88u);
    EXPECT_EQ(atServer.back().data.size(), 86u);
    SystemAddress clientAddress("127.0.0.1", PortOf(client));
    EXPECT_EQ(atServer.back().from, clientAddress);
    EXPECT_EQ(atServer.back().index, 0);
    EXPECT_EQ(server->GetIndexFromSystemAddress(clientAddress), 0);
    EXPECT_EQ(server->GetSystemAddressFromIndex(0), clientAddress);
    // Slot 1 exists, since the server has four, but is empty, so its address is the unassigned
    // one.
    EXPECT_EQ(server->GetSystemAddressFromIndex(1), UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_EQ(server->GetGuidFromSystemAddress(clientAddress), client->GetMyGUID());
    EXPECT_EQ(client->Connect("127.0.0.1", PortOf(server), kPassword, 4),
              ALREADY_CONNECTED_TO_ENDPOINT);
    EXPECT_NE(server->GetLastPing(clientAddress), -1);
}

TEST(PeerLoopback, WrongPasswordIsRefused) {
    PeerPtr server = StartPeer(4, 4);
    server->SetIncomingPassword(kPassword, 4);
    PeerPtr client = StartPeer(1, 0);
    // Length 3 leaves out the terminating zero that the server's four-byte password includes, so
    // the text is the same and the password still is not.
    client->Connect("127.0.0.1", PortOf(server), "abc", 3);
    auto got = WaitForId(client.get(), ID_INVALID_PASSWORD);
    ASSERT_TRUE(HasId(got, ID_INVALID_PASSWORD));
    EXPECT_EQ(got.back().data.size(), 2u);
    // Listens for the full 100 ms: the refusal must not show up in the server's application at
    // all.
    auto atServer =
        ReceiveUntil(server.get(), 100, [](const std::vector<Received>&) { return false; });
    EXPECT_TRUE(atServer.empty());
}

TEST(PeerLoopback, StartupRefusesAPortInUse) {
    PeerPtr first = StartPeer(1, 0);
    PeerPtr second(RakPeerInterface::GetInstance());
    SocketDescriptor sd(PortOf(first), "127.0.0.1");
    EXPECT_EQ(second->Startup(1, &sd, 1), SOCKET_PORT_ALREADY_IN_USE);
    SocketDescriptor bad(0, "not-an-address");
    // A host that cannot be parsed gives the same result as a busy port, so a caller cannot tell
    // the two apart.
    EXPECT_EQ(second->Startup(1, &bad, 1), SOCKET_PORT_ALREADY_IN_USE);
    // The descriptor still names the busy port, so the slot count must be checked before the bind.
    // A failed Startup also leaves the peer able to try again, as these three calls on it show.
    EXPECT_EQ(second->Startup(0, &sd, 1), INVALID_MAX_CONNECTIONS);
    EXPECT_EQ(first->Startup(1, &sd, 1), RAKNET_ALREADY_STARTED);
}

struct ReliabilityCase {
    PacketReliability reliability;
    // False for the unreliable kinds, and for the sequenced ones too, which drop a message that
    // arrives after a newer one; only then may the count fall short of 200.
    bool allArrive;
    // Means strictly rising numbers, with gaps allowed, not a complete run.
    bool inOrder;
};

class PeerReliabilityTest : public ::testing::TestWithParam<ReliabilityCase> {};

TEST_P(PeerReliabilityTest, MessagesArriveAsTheirReliabilityPromises) {
    Network net(1);
    const int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        // The message number goes in two bytes, high byte first: 199 is sent as 0x00 0xC7 and read
        // back below as 0 << 8 | 199.
        unsigned char m[3] = {ID_USER_PACKET_ENUM, static_cast<unsigned char>(i >> 8),
                              static_cast<unsigned char>(i)};
        ASSERT_NE(net.Client(0)->Send(reinterpret_cast<const char*>(m), 3, HIGH_PRIORITY,
                                      GetParam().reliability, 2, net.ServerAddress(), false),
                  0u);
    }
    // Ends as soon as 200 messages are in. A kind that may lose messages can use up the full three
    // seconds instead and still pass with fewer.
    auto got = ReceiveUntil(net.server.get(), 3000, [&](const std::vector<Received>& g) {
        return static_cast<int>(AppMessages(g).size()) >= kCount;
    });
    auto app = AppMessages(got);
    if (GetParam().allArrive) {
        ASSERT_EQ(static_cast<int>(app.size()), kCount);
    }
    ASSERT_FALSE(app.empty());
    int last = -1;
    for (const Received& r : app) {
        int n = r.data[1] << 8 | r.data[2];
        if (GetParam().inOrder) {
            // Greater, not greater or equal, so a duplicate fails as well as a step back.
            EXPECT_GT(n, last);
        }
        last = n;
        EXPECT_EQ(r.from, net.ClientAddress(0));
    }
}

INSTANTIATE_TEST_SUITE_P(All, PeerReliabilityTest,
                         ::testing::Values(ReliabilityCase{UNRELIABLE, false, false},
                                           ReliabilityCase{UNRELIABLE_SEQUENCED, false, true},
                                           ReliabilityCase{RELIABLE, true, false},
                                           ReliabilityCase{RELIABLE_ORDERED, true, true},
                                           ReliabilityCase{RELIABLE_SEQUENCED, false, true},
                                           ReliabilityCase{RELIABLE_ORDERED_WITH_ACK_RECEIPT, true,
                                                           true}));

TEST(PeerLoopback, LargeMessageIsSplitAndReassembled) {
    Network net(1);
    // At no more than 1492 bytes a datagram this needs over 134 of them, so the message cannot
    // travel whole.
    std::vector<char> big(200000);
    for (size_t i = 0; i < big.size(); ++i) {
        // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern as it goes on. Byte 0
        // would be 0 and byte 256 is 1792 + 1, which is 1 in eight bits, so pieces joined in the
        // wrong order do not compare equal.
        big[i] = static_cast<char>(i * 7 + i / 251);
    }
    // Set after the fill, which would overwrite it. Without an application id here AppMessages
    // would leave the message out.
    big[0] = static_cast<char>(ID_USER_PACKET_ENUM);
    net.server->Send(big.data(), static_cast<int>(big.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                     net.ClientAddress(0), false);
    auto got = ReceiveUntil(net.Client(0), 5000,
                            [](const std::vector<Received>& g) { return !AppMessages(g).empty(); });
    auto app = AppMessages(got);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_TRUE(app[0].data == std::vector<unsigned char>(big.begin(), big.end()));
}

TEST(PeerLoopback, BitStreamSendCarriesItsBits) {
    Network net(1);
    BitStream bs;
    bs.Write(static_cast<unsigned char>(ID_USER_PACKET_ENUM + 1));
    bs.Write(true);
    net.server->Send(&bs, HIGH_PRIORITY, RELIABLE, 0, net.ClientAddress(0), false);
    auto got = ReceiveUntil(net.Client(0), 2000,
                            [](const std::vector<Received>& g) { return !AppMessages(g).empty(); });
    auto app = AppMessages(got);
    ASSERT_EQ(app.size(), 1u);
    // Eight bits of id and one bit of bool make nine, sent as two bytes. The single bit lands at
    // the top of the second byte, and the seven unused bits are zero: 0x80.
    EXPECT_EQ(app[0].data, std::vector<unsigned char>({ID_USER_PACKET_ENUM + 1, 0x80}));
}

TEST(PeerLoopback, BroadcastReachesEveryoneButTheTarget) {
    Network net(3);
    const char m[1] = {static_cast<char>(ID_USER_PACKET_ENUM)};
    // Stops at the first application message, or waits out the time when none comes; hence the
    // shorter times where 0 is expected. Each call consumes what it counts, so the next send
    // starts from an empty queue.
    auto countAt = [&](int i, int ms) {
        auto got = ReceiveUntil(net.Client(i), ms, [](const std::vector<Received>& g) {
            return !AppMessages(g).empty();
        });
        return AppMessages(got).size();
    };
    // With the last argument true the address names the one connection to leave out, not the
    // receiver.
    net.server->Send(m, 1, HIGH_PRIORITY, RELIABLE, 0, net.ClientAddress(1), true);
    EXPECT_EQ(countAt(0, 1000), 1u);
    EXPECT_EQ(countAt(2, 1000), 1u);
    EXPECT_EQ(countAt(1, 200), 0u);
    // The unassigned address matches no connection, so nobody is left out and all three clients
    // get it.
    net.server->Send(m, 1, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_SYSTEM_ADDRESS, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(countAt(i, 1000), 1u) << i;
    }
    net.server->Send(m, 1, HIGH_PRIORITY, RELIABLE, 0, net.ClientAddress(2), false);
    EXPECT_EQ(countAt(2, 1000), 1u);
    EXPECT_EQ(countAt(0, 200), 0u);
    // Without broadcast the unassigned target reaches nobody and gives no
    // receipt; a target that is not connected still gets one.
    EXPECT_EQ(net.server->Send(m, 1, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_SYSTEM_ADDRESS, false),
              0u);
    EXPECT_NE(
        net.server->Send(m, 1, HIGH_PRIORITY, RELIABLE, 0, SystemAddress("127.0.0.1", 9), false),
        0u);
}

// One message for a list of slots reaches each listed connection once; a
// target whose slot now holds another address is skipped.
TEST(PeerLoopback, SendToSlotsReachesTheListedConnectionsOfTheirAddresses) {
    Network net(3);
    const char m[2] = {static_cast<char>(ID_USER_PACKET_ENUM), 7};
    auto countAt = [&](int i, int ms) {
        auto got = ReceiveUntil(net.Client(i), ms, [](const std::vector<Received>& g) {
            return !AppMessages(g).empty();
        });
        return AppMessages(got).size();
    };
    // A target pairs a slot with the address the caller believes is in it, so a slot that has been
    // reused since does not get a message meant for its former holder.
    SlotTarget targets[3];
    for (int i = 0; i < 3; ++i) {
        targets[i].slot =
            static_cast<uint16_t>(net.server->GetIndexFromSystemAddress(net.ClientAddress(i)));
        targets[i].address = net.ClientAddress(i);
    }
    // Slot 1 is still connected, but no longer under the address given, so this target alone is
    // passed over. The call returns a receipt all the same.
    targets[1].address = SystemAddress("127.0.0.1", 9);
    EXPECT_NE(net.server->SendToSlots(m, 2, HIGH_PRIORITY, RELIABLE, 0, targets, 3), 0u);
    EXPECT_EQ(countAt(0, 1000), 1u);
    EXPECT_EQ(countAt(2, 1000), 1u);
    EXPECT_EQ(countAt(1, 200), 0u);
    // An empty list and an empty message are both turned down with receipt 0.
    EXPECT_EQ(net.server->SendToSlots(m, 2, HIGH_PRIORITY, RELIABLE, 0, targets, 0), 0u);
    EXPECT_EQ(net.server->SendToSlots(m, 0, HIGH_PRIORITY, RELIABLE, 0, targets, 3), 0u);
}

TEST(PeerLoopback, NoticeFromServerArrivesAfterEarlierMessages) {
    Network net(1);
    const char m[2] = {static_cast<char>(ID_USER_PACKET_ENUM), 5};
    // The message and the notice have the same low priority, so the message is not held back
    // behind the close by its own priority.
    net.server->Send(m, 2, LOW_PRIORITY, RELIABLE_ORDERED, 0, net.ClientAddress(0), false);
    net.server->CloseConnection(net.ClientAddress(0), true, 0, LOW_PRIORITY);
    // A send after the close is dropped.
    net.server->Send(m, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, net.ClientAddress(0), false);
    auto atClient = WaitForId(net.Client(0), ID_DISCONNECTION_NOTIFICATION);
    ASSERT_TRUE(HasId(atClient, ID_DISCONNECTION_NOTIFICATION));
    // Both sends have the same content, so the count is what tells: 2 would mean that the one
    // after the close went out too.
    ASSERT_EQ(AppMessages(atClient).size(), 1u);
    EXPECT_EQ(atClient.front().data[0], ID_USER_PACKET_ENUM);
    auto atServer = WaitForId(net.server.get(), ID_DISCONNECTION_NOTIFICATION);
    ASSERT_TRUE(HasId(atServer, ID_DISCONNECTION_NOTIFICATION));
    // The closing side gets the notification as well, with the slot the client had, so the
    // application can still tell which player left.
    EXPECT_EQ(atServer.back().index, 0);
    // The released slot still maps the departed address; the index lookup
    // no longer answers it.
    EXPECT_EQ(net.server->GetIndexFromSystemAddress(net.ClientAddress(0)), 0);
    EXPECT_EQ(net.server->GetSystemAddressFromIndex(0), UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_EQ(net.server->GetConnectionState(net.ClientAddress(0)), IS_DISCONNECTED);
}

TEST(PeerLoopback, NoticeFromClientIsReportedOnBothSides) {
    Network net(1);
    net.Client(0)->CloseConnection(net.ServerAddress(), true, 0, LOW_PRIORITY);
    auto atServer = WaitForId(net.server.get(), ID_DISCONNECTION_NOTIFICATION);
    EXPECT_TRUE(HasId(atServer, ID_DISCONNECTION_NOTIFICATION));
    auto atClient = WaitForId(net.Client(0), ID_DISCONNECTION_NOTIFICATION);
    EXPECT_TRUE(HasId(atClient, ID_DISCONNECTION_NOTIFICATION));
}

TEST(PeerLoopback, CloseWithoutNoticeReportsLostAtOnce) {
    Network net(1);
    // False means the client is not told; the server's own application learns of it as a lost
    // connection, not as a disconnection.
    net.server->CloseConnection(net.ClientAddress(0), false, 0, LOW_PRIORITY);
    // Queued during the call: the very next Receive has it.
    Packet* p = net.server->Receive();
    // Other packets may be queued ahead of the report; they are given back and skipped. Receive is
    // not waited on here, because the report must already be there when CloseConnection returns.
    while (p != nullptr && p->data[0] != ID_CONNECTION_LOST) {
        net.server->DeallocatePacket(p);
        p = net.server->Receive();
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->length, 1u);
    EXPECT_EQ(p->systemAddress, net.ClientAddress(0));
    net.server->DeallocatePacket(p);
    auto more =
        ReceiveUntil(net.server.get(), 200, [](const std::vector<Received>&) { return false; });
    EXPECT_FALSE(HasId(more, ID_CONNECTION_LOST)) << "reported twice";
    EXPECT_FALSE(HasId(more, ID_DISCONNECTION_NOTIFICATION));
}

namespace {
// Atomic because the test's thread writes it while the hook reads it on the peer's network thread.
// A hook is a plain function with no data of its own, so its settings have to be globals. Port 0
// matches no real sender and so turns the dropping off.
std::atomic<int> g_nDropFromPort{0};
std::atomic<int> g_nDropped{0};
// Returning false consumes the datagram; true passes it on to the peer.
bool DropFromPortHook(RNS2RecvStruct* d) {
    if (d->systemAddress.GetPort() == g_nDropFromPort.load()) {
        g_nDropped.fetch_add(1);
        return false;
    }
    return true;
}

// Answers "ZORV" datagrams on the peer's own socket and keeps them from the
// peer, as the server's query responder does.
bool QueryHook(RNS2RecvStruct* d) {
    // The length is tested first, so that memcmp does not look at bytes beyond a datagram shorter
    // than four.
    if (d->bytesRead < 4 || memcmp(d->data, "ZORV", 4) != 0) {
        return true;
    }
    d->receiver->SendOffline("RV04", 4, d->systemAddress);
    return false;
}

// Polls the socket once a millisecond and returns the length of one datagram, or 0 when the time
// is up, so a caller can also use it to check for silence.
int ReceiveRaw(UdpSocket& s, RNS2RecvStruct* out, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (s.ReceiveBatch(out, 1) == 1) {
            return out->bytesRead;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}
}  // namespace

TEST(PeerLoopback, ConnectionLostAfterTheTimeOut) {
    Network net(1);
    net.server->SetTimeoutTime(600, net.ClientAddress(0));
    EXPECT_EQ(net.server->GetTimeoutTime(net.ClientAddress(0)), 600u);
    // The port is set before the hook goes in, so the hook drops from its first call. The client
    // goes on running and sending; the server merely stops hearing it.
    g_nDropFromPort.store(net.ClientAddress(0).GetPort());
    net.server->SetIncomingDatagramEventHandler(DropFromPortHook);
    auto start = std::chrono::steady_clock::now();
    auto got = WaitForId(net.server.get(), ID_CONNECTION_LOST, 4000);
    auto took = std::chrono::steady_clock::now() - start;
    net.server->SetIncomingDatagramEventHandler(nullptr);
    g_nDropFromPort.store(0);
    ASSERT_TRUE(HasId(got, ID_CONNECTION_LOST));
    // Less than the 600 ms asked for, because the time-out counts from the last datagram heard,
    // which can be somewhat before the clock was started here.
    EXPECT_GE(took, std::chrono::milliseconds(500));
    // Shows that the hook really discarded datagrams and that the loss did not come from a client
    // that had gone quiet.
    EXPECT_GT(g_nDropped.load(), 0);
}

TEST(PeerLoopback, HookRepliesOnTheSocketAndConsumedDatagramsNeverReachThePeer) {
    PeerPtr server = StartPeer(4, 4);
    server->SetIncomingDatagramEventHandler(QueryHook);
    UdpSocket raw;
    ASSERT_EQ(raw.Bind("127.0.0.1", 0), RAKNET_STARTED);
    SystemAddress serverAddress("127.0.0.1", PortOf(server));
    RNS2RecvStruct in;
    raw.SendTo("ZORVabcdefi", 11, serverAddress);
    ASSERT_EQ(ReceiveRaw(raw, &in, 1000), 4);
    EXPECT_EQ(0, memcmp(in.data, "RV04", 4));
    // The reply leaves from the game socket itself.
    EXPECT_EQ(in.systemAddress, serverAddress);

    // An open-connection request is answered while the hook passes it on
    // and never seen by the peer while the hook consumes it.
    unsigned char request[MAXIMUM_MTU_SIZE];
    // The query hook passes this on because it does not start with "ZORV", so the peer answers as
    // if no hook were set.
    int n = OfflineMessages::WriteRequest1(request, 576);
    raw.SendTo(request, n, serverAddress);
    ASSERT_GT(ReceiveRaw(raw, &in, 1000), 0);
    EXPECT_EQ(in.data[0], ID_OPEN_CONNECTION_REPLY_1);
    g_nDropFromPort.store(raw.GetBoundAddress().GetPort());
    server->SetIncomingDatagramEventHandler(DropFromPortHook);
    raw.SendTo(request, n, serverAddress);
    // The same request bytes as before, so the hook is the only difference. Silence for 300 ms
    // counts as no answer.
    EXPECT_EQ(ReceiveRaw(raw, &in, 300), 0);
    server->SetIncomingDatagramEventHandler(nullptr);
    g_nDropFromPort.store(0);
}

TEST(PeerLoopback, AttemptFailsWhenTheServerNeverAnswers) {
    PeerPtr server = StartPeer(4, 4);
    // Consumes each datagram, so the server's port is open but mute, which keeps the attempt
    // running into its time-out.
    server->SetIncomingDatagramEventHandler([](RNS2RecvStruct*) { return false; });
    PeerPtr client = StartPeer(1, 0);
    // Three tries 50 ms apart in place of the stock schedule, so the attempt fails well within the
    // wait below.
    ASSERT_EQ(client->Connect("127.0.0.1", PortOf(server), nullptr, 0, nullptr, 0, 3, 50),
              CONNECTION_ATTEMPT_STARTED);
    auto got = WaitForId(client.get(), ID_CONNECTION_ATTEMPT_FAILED);
    ASSERT_TRUE(HasId(got, ID_CONNECTION_ATTEMPT_FAILED));
    EXPECT_EQ(got.back().data.size(), 1u);
    EXPECT_EQ(client->GetConnectionState(SystemAddress("127.0.0.1", PortOf(server))),
              IS_NOT_CONNECTED);
}

TEST(PeerLoopback, IncompatibleProtocolIsRefusedByTheServerAndReportedByTheClient) {
    PeerPtr server = StartPeer(4, 4);
    UdpSocket raw;
    ASSERT_EQ(raw.Bind("127.0.0.1", 0), RAKNET_STARTED);
    unsigned char request[MAXIMUM_MTU_SIZE];
    int n = OfflineMessages::WriteRequest1(request, 576);
    // The version byte follows the id and the magic, at index 1 + kMagicBytes; the rest of the
    // request stays valid, so the version is the only reason to refuse it.
    request[1 + OfflineMessages::kMagicBytes] = OfflineMessages::kProtocolVersion + 1;
    raw.SendTo(request, n, SystemAddress("127.0.0.1", PortOf(server)));
    RNS2RecvStruct in;
    ASSERT_EQ(ReceiveRaw(raw, &in, 1000), 26);
    EXPECT_EQ(in.data[0], ID_INCOMPATIBLE_PROTOCOL_VERSION);

    // The raw socket as a server of another protocol version.
    PeerPtr client = StartPeer(1, 0);
    ASSERT_EQ(client->Connect("127.0.0.1", raw.GetBoundAddress().GetPort(), nullptr, 0),
              CONNECTION_ATTEMPT_STARTED);
    // The probe is awaited before the answer is sent, so the client is known to have an attempt
    // open towards this socket when the refusal arrives.
    ASSERT_GT(ReceiveRaw(raw, &in, 1000), 0);
    ASSERT_EQ(in.data[0], ID_OPEN_CONNECTION_REQUEST_1);
    unsigned char reply[64];
    int length = OfflineMessages::WriteIncompatibleProtocol(reply, RakNetGUID(99));
    raw.SendTo(reply, length, SystemAddress("127.0.0.1", PortOf(client)));
    auto got = WaitForId(client.get(), ID_INCOMPATIBLE_PROTOCOL_VERSION);
    ASSERT_TRUE(HasId(got, ID_INCOMPATIBLE_PROTOCOL_VERSION));
    // The 26-byte reply is cut down to its id for the application; the version and GUID in it are
    // not handed on.
    EXPECT_EQ(got.back().data.size(), 1u);
}

TEST(PeerLoopback, BannedClientIsToldSo) {
    PeerPtr server = StartPeer(4, 4);
    server->AddToBanList("127.0.0.1", 0);
    EXPECT_TRUE(server->IsBanned("127.0.0.1"));
    PeerPtr client = StartPeer(1, 0);
    client->Connect("127.0.0.1", PortOf(server), nullptr, 0);
    auto got = WaitForId(client.get(), ID_CONNECTION_BANNED);
    ASSERT_TRUE(HasId(got, ID_CONNECTION_BANNED));
    EXPECT_EQ(got.back().data.size(), 1u);
    server->RemoveFromBanList("127.0.0.1");
    EXPECT_FALSE(server->IsBanned("127.0.0.1"));
}

TEST(PeerLoopback, FullServerAnswersNoFreeIncomingConnections) {
    Network net(1, 4);
    // The server has four slots and only one in use, so it is the lowered maximum, not a lack of
    // slots, that turns the second client away.
    net.server->SetMaximumIncomingConnections(1);
    PeerPtr late = StartPeer(1, 0);
    late->Connect("127.0.0.1", PortOf(net.server), kPassword, 4);
    auto got = WaitForId(late.get(), ID_NO_FREE_INCOMING_CONNECTIONS);
    EXPECT_TRUE(HasId(got, ID_NO_FREE_INCOMING_CONNECTIONS));
}

// A connection that is closing (its notice never answered, the client gone)
// still holds its slot. A new client must not get a slot at or above the
// maximum of incoming connections, where the application keeps no player:
// the server is full until the closing slot is free.
TEST(PeerLoopback, NoIncomingConnectionAtOrAboveTheMaximumWhileASlotCloses) {
    Network net(1, 4);
    net.server->SetMaximumIncomingConnections(1);
    // Taken before the client is destroyed, since ClientAddress asks the client itself for its
    // port.
    SystemAddress gone = net.ClientAddress(0);
    // With the peer gone nobody can answer the notice, so the slot stays in its closing state for
    // a while. The element is now null and must not be used through Client(0).
    net.clients_[0].reset();
    net.server->CloseConnection(gone, true, 0, LOW_PRIORITY);
    PeerPtr next = StartPeer(1, 0);
    next->Connect("127.0.0.1", PortOf(net.server), kPassword, 4);
    // Two outcomes are right, depending on when the closing slot is freed: a refusal, or a
    // connection in slot 0. The wait ends on either.
    auto atClient = ReceiveUntil(next.get(), 1500, [](const std::vector<Received>& g) {
        return HasId(g, ID_NO_FREE_INCOMING_CONNECTIONS) ||
               HasId(g, ID_CONNECTION_REQUEST_ACCEPTED);
    });
    auto atServer = ReceiveUntil(net.server.get(), 300, [](const std::vector<Received>& g) {
        return HasId(g, ID_NEW_INCOMING_CONNECTION);
    });
    for (const Received& r : atServer) {
        if (!r.data.empty() && r.data[0] == ID_NEW_INCOMING_CONNECTION) {
            // With a maximum of 1 the only index allowed is 0; a client placed in the free slot 1
            // would fail here.
            EXPECT_LT(r.index, 1);
        }
    }
    EXPECT_TRUE(HasId(atClient, ID_NO_FREE_INCOMING_CONNECTIONS) ||
                HasId(atServer, ID_NEW_INCOMING_CONNECTION));
}

TEST(PeerLoopback, ShutdownWithAWaitSendsNotices) {
    Network net(2);
    // Gives the notices up to 500 ms to go out before the sockets close. The clients receive them
    // on their own threads meanwhile, so it is enough to read their queues afterwards.
    net.server->Shutdown(500, 0, LOW_PRIORITY);
    EXPECT_FALSE(net.server->IsActive());
    for (int i = 0; i < 2; ++i) {
        auto got = WaitForId(net.Client(i), ID_DISCONNECTION_NOTIFICATION);
        EXPECT_TRUE(HasId(got, ID_DISCONNECTION_NOTIFICATION)) << i;
    }
    // The peer can be started again, and the ban list survives.
    net.server->AddToBanList("10.0.0.1", 0);
    SocketDescriptor sd(0, "127.0.0.1");
    EXPECT_EQ(net.server->Startup(2, &sd, 1), RAKNET_STARTED);
    EXPECT_TRUE(net.server->IsBanned("10.0.0.1"));
}

namespace {

// Second-step open-connection requests as a forger sends them: each from a
// new source port on one of `sources` addresses 127.0.0.2 onwards, with a
// new GUID, `perSecond` of them, never followed by a connection request.
class ForgedHandshakeFlood {
public:
    // perSecond must be from 1 to 1000: 100 gives a pause of 10 ms, zero would divide by zero, and
    // above 1000 the pause becomes 0.
    ForgedHandshakeFlood(const SystemAddress& server, int sources, int perSecond)
        : m_Server(server), m_nSources(sources), m_nIntervalMs(1000 / perSecond) {
        // Started in the body, once all the members Run uses have been set up.
        m_Thread = std::thread([this] { Run(); });
    }
    // A std::thread that is still joinable when destroyed ends the program, so the destructor
    // joins it even when an assertion leaves the test early.
    ~ForgedHandshakeFlood() { Stop(); }
    void Stop() {
        m_bStop.store(true);
        // Not joinable after the first call, so the explicit Stop in a test and the one from the
        // destructor do not clash.
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }
    // Forged handshakes the server still holds as pending.
    int CountPending(RakPeerInterface* server) const {
        // Reads m_vSent without a lock while Run appends to it, so it may be called only after
        // Stop has joined the thread.
        int n = 0;
        for (const SystemAddress& a : m_vSent) {
            n += server->GetConnectionState(a) == IS_CONNECTING;
        }
        return n;
    }

private:
    void Run() {
        // A fixed seed gives the same GUIDs on each run.
        std::mt19937_64 random(7);
        unsigned char request[MAXIMUM_MTU_SIZE];
        for (int i = 0; !m_bStop.load(); ++i) {
            char host[32];
            snprintf(host, sizeof(host), "127.0.0.%d", 2 + i % m_nSources);
            // A new socket each round gives a new source port. It closes at the end of the round,
            // so the server's reply goes unread and the handshake is left hanging.
            UdpSocket forger;
            if (forger.Bind(host, 0) == RAKNET_STARTED) {
                int n = OfflineMessages::WriteRequest2(request, m_Server, 1492,
                                                       RakNetGUID(random() | 1));
                forger.SendTo(request, n, m_Server);
                // Only requests that were sent are listed, with the port the system chose, so
                // CountPending can look each one up by its exact address.
                m_vSent.push_back(forger.GetBoundAddress());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nIntervalMs));
        }
    }

    SystemAddress m_Server;
    int m_nSources;
    int m_nIntervalMs;
    std::atomic<bool> m_bStop{false};
    std::vector<SystemAddress> m_vSent;
    std::thread m_Thread;
};

// Also true for the refusals, so that a client turned away ends the wait at once. Callers must
// still check for the acceptance itself.
bool ConnectedOrFailed(const std::vector<Received>& got) {
    return HasId(got, ID_CONNECTION_REQUEST_ACCEPTED) || HasId(got, ID_CONNECTION_ATTEMPT_FAILED) ||
           HasId(got, ID_NO_FREE_INCOMING_CONNECTIONS) || HasId(got, ID_CONNECTION_BANNED);
}

}  // namespace

// Forged second-step requests, never completed, used to hold every pending
// handshake for the full ten seconds while newer ones were refused: a flood
// of a few a second kept every real client out for as long as it lasted.
TEST(PeerLoopback, StockClientConnectsThroughAFloodOfForgedHandshakes) {
    PeerPtr server = StartPeer(100, 100);
    SystemAddress serverAddress("127.0.0.1", PortOf(server));
    ForgedHandshakeFlood flood(serverAddress, 64, 100);
    // Long enough for the flood to fill every pending handshake.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    PeerPtr client = StartPeer(1, 0);
    ASSERT_EQ(client->Connect("127.0.0.1", PortOf(server), nullptr, 0), CONNECTION_ATTEMPT_STARTED);
    // The stock attempt: 12 probes 500 ms apart.
    auto got = ReceiveUntil(client.get(), 7000, ConnectedOrFailed);
    flood.Stop();
    EXPECT_TRUE(HasId(got, ID_CONNECTION_REQUEST_ACCEPTED));
    EXPECT_LE(flood.CountPending(server.get()), RakPeer::kMaxPendingTotal);
}

// A slot whose first connected message was not a connection request had its
// whole IP banned for ten seconds; with a forged source that shut out any
// chosen address, or everyone behind one NAT.
TEST(PeerLoopback, WrongFirstMessageFromAForgedSourceBansNobody) {
    PeerPtr server = StartPeer(4, 4);
    SystemAddress serverAddress("127.0.0.1", PortOf(server));
    UdpSocket forger;
    ASSERT_EQ(forger.Bind("127.0.0.2", 0), RAKNET_STARTED);
    unsigned char request[MAXIMUM_MTU_SIZE];
    int n = OfflineMessages::WriteRequest2(request, serverAddress, 1492, RakNetGUID(4242));
    forger.SendTo(request, n, serverAddress);
    RNS2RecvStruct in;
    ASSERT_GT(ReceiveRaw(forger, &in, 1000), 0);
    ASSERT_EQ(in.data[0], ID_OPEN_CONNECTION_REPLY_2);
    // An unreliable application message as the first connected message.
    const unsigned char datagram[] = {0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0xC8};
    forger.SendTo(datagram, sizeof(datagram), serverAddress);
    for (int i = 0;
         i < 1000 && server->GetConnectionState(forger.GetBoundAddress()) == IS_CONNECTING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(server->GetConnectionState(forger.GetBoundAddress()), IS_CONNECTING);
    EXPECT_FALSE(server->IsBanned("127.0.0.2"));

    PeerPtr victim = StartPeer(1, 0, "127.0.0.2");
    ASSERT_EQ(victim->Connect("127.0.0.1", PortOf(server), nullptr, 0), CONNECTION_ATTEMPT_STARTED);
    auto got = ReceiveUntil(victim.get(), 3000, ConnectedOrFailed);
    EXPECT_TRUE(HasId(got, ID_CONNECTION_REQUEST_ACCEPTED));
}

// The network object with a real peer on 127.0.0.1 and real clients built
// on the transport: connection events, passwords, dispatch, sends to
// connections that have not joined, kicks, bans, slot bounds, the maximum of
// incoming connections, the per-frame packet budget and teardown.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "transport/bit_stream.h"
#include "transport/rak_peer_interface.h"

namespace {

// One handler run as Record saw it. nHandlerId is the number the handler was registered under in
// Start and nMessageId is what the network passed in; the two differ for connection events, where
// a new connection gives 146 and 19. The payload is an owned copy, so a test can read it long
// after the handler has returned.
struct Call {
    int nHandlerId;
    int nPlayerIndex;
    int nMessageId;
    std::vector<unsigned char> payload;
};

// Global because the handlers are plain functions with nowhere else to put their results. SetUp
// empties it before each test, but Start does not, so calls recorded before a second Start stay in
// the list. It has no lock and relies on handlers running on the thread that reads it.
std::vector<Call> g_aCalls;

// The template argument makes a separate function for each registration, so a record shows which
// registration was chosen and not merely which id arrived.
template <int HandlerId>
void Record(CNetwork&, int playerIndex, int messageId, RakNet::BitStream& payload) {
    const unsigned char* bytes = payload.GetData();
    g_aCalls.push_back({HandlerId, playerIndex, messageId,
                        std::vector<unsigned char>(bytes, bytes + payload.GetNumberOfBytesUsed())});
}

// Counts by registration, not by message id: CountCalls(146) finds connection events although
// their nMessageId is 19.
int CountCalls(int handlerId) {
    int n = 0;
    for (const Call& c : g_aCalls) {
        n += c.nHandlerId == handlerId ? 1 : 0;
    }
    return n;
}

// A client peer that remembers the first bytes of what it received.
class TestClient {
public:
    // Port 0 lets the system pick a free port, so several clients can live side by side. The
    // result of Startup is kept in m_bStarted because a constructor cannot use the ASSERT macros.
    TestClient() {
        m_pPeer = RakNet::RakPeerInterface::GetInstance();
        RakNet::SocketDescriptor sd(0, "127.0.0.1");
        m_bStarted = m_pPeer->Startup(1, &sd, 1) == RakNet::RAKNET_STARTED;
    }
    ~TestClient() { RakNet::RakPeerInterface::DestroyInstance(m_pPeer); }

    // True means that the attempt has begun, not that it succeeded. The outcome arrives later as a
    // packet, which Poll has to collect. The length is sent as given, so a caller that wants the
    // closing zero included must count it: "secret" goes with 7.
    bool Connect(unsigned short port, const char* password, int length) {
        return m_pPeer->Connect("127.0.0.1", port, password, length) ==
               RakNet::CONNECTION_ATTEMPT_STARTED;
    }
    // Takes what is waiting and returns without blocking. The bytes are copied before
    // DeallocatePacket, since the packet's data must not be read after that call.
    void Poll() {
        while (RakNet::Packet* p = m_pPeer->Receive()) {
            m_aReceived.push_back(std::vector<unsigned char>(p->data, p->data + p->length));
            m_pPeer->DeallocatePacket(p);
        }
    }
    // Searches everything received since the client was built, so an id that came early still
    // counts. Just the first byte is compared; a two-byte id is found by its first half.
    bool Got(unsigned char id) const {
        for (const auto& r : m_aReceived) {
            if (!r.empty() && r[0] == id) {
                return true;
            }
        }
        return false;
    }
    // The first byte is the message id. With the default reliability, messages share ordered
    // channel 0 and arrive in the order sent, which several tests build on. m_ServerAddress must
    // be set beforehand.
    void SendBytes(std::vector<unsigned char> bytes,
                   RakNet::PacketReliability reliability = RakNet::RELIABLE_ORDERED) {
        m_pPeer->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                      RakNet::HIGH_PRIORITY, reliability, 0, m_ServerAddress, false);
    }

    RakNet::RakPeerInterface* m_pPeer;
    bool m_bStarted = false;
    // Connect does not fill this in; ConnectClient does, or the test itself when it calls Connect
    // directly.
    RakNet::SystemAddress m_ServerAddress;
    std::vector<std::vector<unsigned char>> m_aReceived;
};

class NetworkPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_aCalls.clear();
        Start(4, 4, "secret");
    }

    // Also called by tests that need other limits than SetUp's. maxConnections is the starting
    // maximum of incoming connections and capacity the number of slots, so Start(1, 3, ...) admits
    // one client until the maximum is raised.
    void Start(int maxConnections, int capacity, const char* password) {
        // The new object is built before reset destroys the old one, so both exist for a moment.
        // They do not compete for a port, as each server asks for a free one.
        m_pNetwork.reset(new CNetwork());
        // No join states here: every message passes its guard.
        m_pNetwork->SetGuard(*m_pNetwork, [](CNetwork&, int, MessageGuard) { return true; });
        ASSERT_TRUE(m_pNetwork->StartServer(maxConnections, 0, password, "127.0.0.1", capacity));
        // The server was started on port 0, so the real port is known only after the start and has
        // to be read back from the peer.
        m_nPort = m_pNetwork->GetPeer()->GetBoundAddress().GetPort();
        ASSERT_NE(m_nPort, 0);
        m_pNetwork->RegisterHandler(ClientMessage::ConnectionEnded, *m_pNetwork, Record<145>);
        m_pNetwork->RegisterHandler(ClientMessage::ConnectionOpened, *m_pNetwork, Record<146>);
        m_pNetwork->RegisterHandler(ClientMessage::ChatMessage, *m_pNetwork, Record<161>);
    }

    // Runs server frames and client polls until done answers true or the
    // time is up; answers done's last answer.
    bool PumpUntil(std::vector<TestClient*> clients, std::function<bool()> done,
                   int timeoutMs = 5000) {
        // The steady clock keeps the limit right even if the system time is changed during the
        // run.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            // Nothing in the fixture runs the server in the background: handlers get their calls
            // from this Process. A done that always answers false turns the loop into a fixed
            // stretch of running frames, which tests use before checking that something did not
            // arrive.
            m_pNetwork->Process();
            for (TestClient* c : clients) {
                c->Poll();
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // Connects a client with the server's password and waits for the
    // connection event; answers the client's slot, -1 on failure.
    int ConnectClient(TestClient* client, const char* password = "secret") {
        client->m_ServerAddress = RakNet::SystemAddress("127.0.0.1", m_nPort);
        // Counted before connecting, so the wait below is for this client's event. For a second
        // client the count is already 1 and the wait ends at 2.
        size_t nOpened = CountCalls(146);
        // The closing zero is part of the password: "secret" is sent as 7 bytes and an empty
        // password as 1.
        if (!client->Connect(m_nPort, password, static_cast<int>(std::strlen(password)) + 1)) {
            return -1;
        }
        if (!PumpUntil({client}, [&] { return CountCalls(146) > static_cast<int>(nOpened); })) {
            return -1;
        }
        // The server can report the connection before the client has heard that it was accepted.
        // Waiting here lets a test send from the client straight away.
        PumpUntil({client}, [&] { return client->Got(RakNet::ID_CONNECTION_REQUEST_ACCEPTED); });
        // The newest record is this client's connection event as long as no other client has
        // messages or a disconnection under way, so tests connect their clients before causing
        // other traffic.
        return g_aCalls.back().nPlayerIndex;
    }

    std::unique_ptr<CNetwork> m_pNetwork;
    unsigned short m_nPort = 0;
};

// Fills a message and hands back the same object, so that it can be written inside the send call.
// The caller's object must outlive the use of the reference.
const COutgoingMessage& Message(COutgoingMessage* message, unsigned char value) {
    message->Write(value);
    return *message;
}

TEST_F(NetworkPeerTest, ConnectionRaisesMessage146WithTheSlot) {
    TestClient client;
    ASSERT_TRUE(client.m_bStarted);
    int slot = ConnectClient(&client);
    ASSERT_GE(slot, 0);
    EXPECT_LT(slot, 4);
    EXPECT_EQ(g_aCalls.back().nHandlerId, 146);
    // The handler registered for 146 is given the transport's own event id, 19.
    EXPECT_EQ(g_aCalls.back().nMessageId, 19);
    EXPECT_EQ(m_pNetwork->GetPlayerIP(slot), 0x0100007Fu);  // 127.0.0.1, first octet lowest
    EXPECT_GE(m_pNetwork->GetPlayerPing(slot), 0);
}

// Between two frames a client sends a message and closes, and a new client
// takes its slot. The server hears of it all in that order, and each in the
// slot it came from: the old client's message and end in the slot (so its
// player leaves), then the new connection there. Looking the slot up by
// address at handling time would put the old client's message and end in
// no slot and leave its player in the pool for good.
TEST_F(NetworkPeerTest, MessagesAndEndOfAClosedConnectionKeepTheirSlotAfterItIsTakenAgain) {
    // With a single slot the second client can only get slot 0 again, which is the case under
    // test.
    Start(1, 1, "secret");
    auto first = std::make_unique<TestClient>();
    int slot = ConnectClient(first.get());
    ASSERT_EQ(slot, 0);
    // Drops the first client's connection event, so that a count of 1 for 146 further down means
    // the second client.
    g_aCalls.clear();
    first->SendBytes({161, 'b', 'y', 'e'});
    // The close sends a notification on channel 0, the channel the message above used, so the end
    // follows the message.
    first->m_pPeer->CloseConnection(first->m_ServerAddress, true, 0, RakNet::LOW_PRIORITY);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Asks the transport for its connection count and deliberately does not call Process. The
    // message and the end stay queued, as they would between two frames; PumpUntil here would
    // handle them too early.
    while (m_pNetwork->GetPeer()->NumberOfConnections() > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        first->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    TestClient second;
    second.m_ServerAddress = RakNet::SystemAddress("127.0.0.1", m_nPort);
    ASSERT_TRUE(second.Connect(m_nPort, "secret", 7));
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The transport accepts the second client without a server frame, so the slot is taken again
    // while the first client's events still wait.
    while (!second.Got(RakNet::ID_CONNECTION_REQUEST_ACCEPTED) &&
           std::chrono::steady_clock::now() < deadline) {
        second.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(PumpUntil({&second}, [&] { return CountCalls(146) == 1; }));
    std::vector<std::pair<int, int>> seen;
    for (const Call& call : g_aCalls) {
        seen.emplace_back(call.nHandlerId, call.nPlayerIndex);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{161, 0}, {145, 0}, {146, 0}}));
}

TEST_F(NetworkPeerTest, WrongPasswordIsRefusedByTheTransport) {
    TestClient client;
    client.m_ServerAddress = RakNet::SystemAddress("127.0.0.1", m_nPort);
    ASSERT_TRUE(client.Connect(m_nPort, "wrong", 6));
    EXPECT_TRUE(PumpUntil({&client}, [&] { return client.Got(RakNet::ID_INVALID_PASSWORD); }));
    EXPECT_EQ(CountCalls(146), 0);
}

TEST_F(NetworkPeerTest, EmptyPasswordIsOneZeroByte) {
    Start(4, 4, "");
    TestClient without;
    without.m_ServerAddress = RakNet::SystemAddress("127.0.0.1", m_nPort);
    // Length 0 sends no password bytes at all and is refused, while ConnectClient below sends the
    // single zero byte and gets in.
    ASSERT_TRUE(without.Connect(m_nPort, "", 0));
    EXPECT_TRUE(PumpUntil({&without}, [&] { return without.Got(RakNet::ID_INVALID_PASSWORD); }));
    TestClient with;
    EXPECT_GE(ConnectClient(&with, ""), 0);
}

TEST_F(NetworkPeerTest, ClientMessagesReachTheirHandler) {
    TestClient client;
    int slot = ConnectClient(&client);
    ASSERT_GE(slot, 0);
    client.SendBytes({161, 'h', 'i'});
    ASSERT_TRUE(PumpUntil({&client}, [&] { return CountCalls(161) == 1; }));
    const Call& call = g_aCalls.back();
    EXPECT_EQ(call.nPlayerIndex, slot);
    EXPECT_EQ(call.nMessageId, 161);
    // The id byte chose the handler and is not part of the payload.
    EXPECT_EQ(call.payload, std::vector<unsigned char>({'h', 'i'}));
}

// A client could once raise the connection messages for its slot by sending
// the transport's event ids itself.
TEST_F(NetworkPeerTest, ClientCannotForgeConnectionEvents) {
    TestClient client;
    ASSERT_GE(ConnectClient(&client), 0);
    client.SendBytes({19});
    client.SendBytes({22});
    // The same event ids again, this time behind a 27 and four more bytes, so that an id placed
    // further into the message is covered too.
    client.SendBytes({27, 0, 0, 0, 1, 19});
    client.SendBytes({27, 0, 0, 0, 1, 22});
    client.SendBytes({27, 0, 0, 0, 1, 21});
    client.SendBytes({146});
    client.SendBytes({145});
    client.SendBytes({161});  // arrives after all of the above
    ASSERT_TRUE(PumpUntil({&client}, [&] { return CountCalls(161) == 1; }));
    // The one call comes from the real connection. Since the 161 was sent last on the ordered
    // channel, the forged messages have been received by now and the counts are final.
    EXPECT_EQ(CountCalls(146), 1);
    EXPECT_EQ(CountCalls(145), 0);
}

TEST_F(NetworkPeerTest, SendsReachConnectionsThatHaveNotJoined) {
    TestClient a;
    TestClient b;
    int slotA = ConnectClient(&a);
    int slotB = ConnectClient(&b);
    ASSERT_GE(slotA, 0);
    ASSERT_GE(slotB, 0);
    COutgoingMessage all(ServerMessage::ClientMessage);
    COutgoingMessage one(ServerMessage::GameMessage);
    COutgoingMessage others(ServerMessage::ChatRelay);
    COutgoingMessage message(ServerMessage::PrivateMessageRelay);
    // Slot -1 addresses every connection, which is why both clients must get 202.
    m_pNetwork->SendToPlayer(-1, Message(&all, 1));
    m_pNetwork->SendToPlayer(slotA, Message(&one, 2));
    m_pNetwork->SendToAllExcept(slotA, Message(&others, 3));
    m_pNetwork->SendToAll(Message(&message, 4));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Got(205) && b.Got(205); }));
    // Message 205 has arrived, but a misdirected 203 or 204 might still be under way. These 200 ms
    // give it time to show up before the checks that it did not.
    PumpUntil(
        {&a, &b}, [] { return false; }, 200);
    EXPECT_TRUE(a.Got(202));
    EXPECT_TRUE(b.Got(202));
    EXPECT_TRUE(a.Got(203));
    EXPECT_FALSE(b.Got(203));
    EXPECT_FALSE(a.Got(204));
    EXPECT_TRUE(b.Got(204));
}

TEST_F(NetworkPeerTest, TwoByteIdsTravelAsTwoBytes) {
    TestClient client;
    int slot = ConnectClient(&client);
    ASSERT_GE(slot, 0);
    m_pNetwork->SendToPlayer(slot, COutgoingMessage(ServerMessage::CheckpointCreate));
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.Got(0x86); }));
    for (const auto& r : client.m_aReceived) {
        if (r[0] == 0x86) {
            // Compares the whole message, so an extra byte or a missing second id byte fails even
            // though Got looked at the first byte alone.
            EXPECT_EQ(r, std::vector<unsigned char>({0x86, 0x04}));
        }
    }
}

TEST_F(NetworkPeerTest, KickWithNoticeTellsTheClient) {
    TestClient client;
    int slot = ConnectClient(&client);
    ASSERT_GE(slot, 0);
    m_pNetwork->KickPlayer(slot, false);
    // Waits for both sides: the client's notice and the server's own record of the end may come in
    // either order.
    EXPECT_TRUE(PumpUntil({&client}, [&] {
        return client.Got(RakNet::ID_DISCONNECTION_NOTIFICATION) && CountCalls(145) == 1;
    }));
    // A kick with notice ends with 21, a silent one with 22, so a handler can tell the two apart.
    EXPECT_EQ(g_aCalls.back().nMessageId, 21);
    EXPECT_EQ(g_aCalls.back().nPlayerIndex, slot);
}

TEST_F(NetworkPeerTest, SilentKickSaysNothing) {
    TestClient client;
    int slot = ConnectClient(&client);
    ASSERT_GE(slot, 0);
    m_pNetwork->KickPlayer(slot, true);
    ASSERT_TRUE(PumpUntil({&client}, [&] { return CountCalls(145) == 1; }));
    EXPECT_EQ(g_aCalls.back().nMessageId, 22);
    PumpUntil(
        {&client}, [] { return false; }, 500);
    EXPECT_FALSE(client.Got(RakNet::ID_DISCONNECTION_NOTIFICATION));
}

// Slots of -1 and up to 255 came straight from callers into the transport.
TEST_F(NetworkPeerTest, SlotsOutsideTheCapacityTouchNoConnection) {
    TestClient client;
    int slot = ConnectClient(&client);
    ASSERT_GE(slot, 0);
    // The capacity is 4, so valid slots are 0 to 3 and 4 is the first one past the end.
    for (int bad : {-1, -2, 4, 99, 100, 255, 100000}) {
        m_pNetwork->KickPlayer(bad, false);
        COutgoingMessage message(ServerMessage::ClientMessage);
        // For a send, -1 means everyone and would rightly reach the client, so -2 stands in for it
        // here.
        m_pNetwork->SendToPlayer(bad == -1 ? -2 : bad, Message(&message, 9));
        EXPECT_EQ(m_pNetwork->GetPlayerIP(bad), 0u) << bad;
        EXPECT_EQ(m_pNetwork->GetPlayerPing(bad), -1) << bad;
    }
    PumpUntil(
        {&client}, [] { return false; }, 300);
    EXPECT_FALSE(client.Got(RakNet::ID_DISCONNECTION_NOTIFICATION));
    EXPECT_FALSE(client.Got(202));
    EXPECT_EQ(CountCalls(145), 0);
}

// The peer was once started with the configured maximum as its slot count,
// so raising the maximum at run time admitted nobody new.
TEST_F(NetworkPeerTest, RaisingTheMaximumAdmitsMoreClients) {
    Start(1, 3, "secret");
    EXPECT_EQ(m_pNetwork->GetMaxIncomingConnections(), 1);
    TestClient first;
    ASSERT_GE(ConnectClient(&first), 0);
    TestClient second;
    second.m_ServerAddress = RakNet::SystemAddress("127.0.0.1", m_nPort);
    ASSERT_TRUE(second.Connect(m_nPort, "secret", 7));
    // Both clients are polled, so the first one stays served while the second is turned away.
    EXPECT_TRUE(PumpUntil({&first, &second},
                          [&] { return second.Got(RakNet::ID_NO_FREE_INCOMING_CONNECTIONS); }));
    m_pNetwork->SetMaxIncomingConnections(2);
    TestClient third;
    EXPECT_GE(ConnectClient(&third), 0);
    // Never beyond the slots the peer was started with.
    m_pNetwork->SetMaxIncomingConnections(50);
    // The request for 50 is cut to the 3 slots given to Start.
    EXPECT_EQ(m_pNetwork->GetMaxIncomingConnections(), 3);
}

TEST_F(NetworkPeerTest, BannedAddressIsRefusedUntilUnbanned) {
    m_pNetwork->BanIP("127.0.0.*");
    EXPECT_TRUE(m_pNetwork->IsBanned("127.0.0.1"));
    TestClient banned;
    banned.m_ServerAddress = RakNet::SystemAddress("127.0.0.1", m_nPort);
    ASSERT_TRUE(banned.Connect(m_nPort, "secret", 7));
    EXPECT_TRUE(PumpUntil({&banned}, [&] { return banned.Got(RakNet::ID_CONNECTION_BANNED); }));
    EXPECT_EQ(CountCalls(146), 0);
    // The ban is lifted by the same pattern that set it, not by the single address.
    m_pNetwork->UnbanIP("127.0.0.*");
    EXPECT_FALSE(m_pNetwork->IsBanned("127.0.0.1"));
    TestClient welcome;
    EXPECT_GE(ConnectClient(&welcome), 0);
}

// One frame once handled every packet that kept arriving, so a flood could
// keep the frame from ever ending.
TEST_F(NetworkPeerTest, OneFrameHandlesAtMostItsBudget) {
    TestClient client;
    ASSERT_GE(ConnectClient(&client), 0);
    // 500 more than one frame may handle, so at least a second frame is needed.
    const int nSent = CNetwork::MAX_PACKETS_PER_FRAME + 500;
    for (int i = 0; i < nSent; i++) {
        // Plain RELIABLE is enough because the test counts messages and does not look at their
        // order. The second byte simply wraps after 255.
        client.SendBytes({161, static_cast<unsigned char>(i)}, RakNet::RELIABLE);
        if (i % 256 == 255) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // No frame runs during this second, so the messages pile up in the peer and the single Process
    // below has more than its budget to choose from.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    m_pNetwork->Process();
    // An upper bound and not an exact number, since how much has arrived by now depends on timing.
    // The wait after it shows that the remainder is handled in later frames and not dropped.
    EXPECT_LE(CountCalls(161), CNetwork::MAX_PACKETS_PER_FRAME);
    EXPECT_TRUE(PumpUntil(
        {&client}, [&] { return CountCalls(161) == nSent; }, 10000));
}

TEST_F(NetworkPeerTest, QueriesOnTheGamePortAreAnswered) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_nPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const unsigned char request[15] = {'Z', 'O', 'R', 'V', 1, 2, 3, 4, 5, 6, 'p', 7, 8, 9, 10};
    sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    pollfd p = {fd, POLLIN, 0};
    // Limits the wait to two seconds; recv alone would block forever without a reply. Process is
    // not called in this test, so the answer comes from the transport without a server frame.
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    unsigned char reply[64];
    ssize_t n = recv(fd, reply, sizeof(reply), 0);
    close(fd);
    ASSERT_EQ(n, 15);
    EXPECT_EQ(std::memcmp(reply, "RV04", 4), 0);
    // The echo replaces the first 4 of the 15 bytes and returns the other 11 unchanged.
    EXPECT_EQ(std::memcmp(reply + 4, request + 4, 11), 0);
}

// The network object once freed what the transport's thread still used:
// datagrams keep arriving while it is destroyed.
TEST_F(NetworkPeerTest, TeardownWhileDatagramsArrive) {
    TestClient client;
    ASSERT_GE(ConnectClient(&client), 0);
    std::atomic<bool> stop{false};
    unsigned short port = m_nPort;
    std::thread sender([&] {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const unsigned char request[11] = {'Z', 'O', 'R', 'V', 0, 0, 0, 0, 0, 0, 'i'};
        while (!stop.load()) {
            sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The sender is still running here: stop is set only afterwards, so datagrams arrive
    // throughout the destruction.
    m_pNetwork.reset();
    stop.store(true);
    // The thread holds references to stop and port, so it must have ended before they go out of
    // scope.
    sender.join();
    // PumpUntil would use the network object, which is gone, so the client is polled by hand for
    // up to 200 times 5 ms, about a second.
    for (int i = 0; i < 200 && !client.Got(RakNet::ID_DISCONNECTION_NOTIFICATION); i++) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(client.Got(RakNet::ID_DISCONNECTION_NOTIFICATION));
}

}  // namespace

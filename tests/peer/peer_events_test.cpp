// What the application and attached plugins are told, and when: plugin
// order, pings, the notice's place on the wire, and lengths that depend on
// the width of time fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "tests/peer/test_pair.h"
#include "transport/file_list.h"
#include "transport/file_list_transfer.h"
#include "transport/plugin_interface.h"
#include "transport/wire_bytes.h"

using namespace RakNet;
using peer_test::DecodeDataDatagram;
using peer_test::TestPair;
using peer_test::WireMessage;

namespace {

// Writes each callback down as text in the order of the calls, so tests can compare order as well
// as content. It consumes file push packets and lets all others through to the application.
class RecordingPlugin : public PluginInterface2 {
public:
    void Update() override { events.push_back("update"); }
    void OnDetach() override { events.push_back("detach"); }
    PluginReceiveResult OnReceive(Packet* packet) override {
        events.push_back("receive " + std::to_string(packet->data[0]));
        return packet->data[0] == ID_FILE_LIST_REFERENCE_PUSH ? RR_STOP_PROCESSING_AND_DEALLOCATE
                                                              : RR_CONTINUE_PROCESSING;
    }
    void OnNewConnection(const SystemAddress&, RakNetGUID, bool isIncoming) override {
        events.push_back(isIncoming ? "new incoming" : "new outgoing");
    }
    void OnClosedConnection(const SystemAddress&, RakNetGUID,
                            PI2_LostConnectionReason reason) override {
        events.push_back("closed " + std::to_string(reason));
    }
    std::vector<std::string> events;
};

// Searches the whole log of the pair, handshake included, for messages in one direction whose
// first payload byte is the id. Nothing removes duplicates: a message found in two logged
// datagrams is returned twice.
std::vector<WireMessage> MessagesTo(const TestPair& pair, bool toServer, int id) {
    std::vector<WireMessage> out;
    for (const auto& e : pair.log) {
        if (e.toServer != toServer) {
            continue;
        }
        for (const WireMessage& m : DecodeDataDatagram(e.data)) {
            if (!m.payload.empty() && m.payload[0] == id) {
                out.push_back(m);
            }
        }
    }
    return out;
}

}  // namespace

TEST(PeerPlugins, UpdateRunsFirstAndConsumedPacketsNeverReachTheApplication) {
    TestPair pair;
    RecordingPlugin plugin;
    pair.server.AttachPlugin(&plugin);
    EXPECT_EQ(plugin.GetRakPeerInterface(), &pair.server);
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    const char push[3] = {ID_FILE_LIST_REFERENCE_PUSH, 0, 0};
    const char app[2] = {static_cast<char>(150), 0};
    // Both messages use ordering channel 1, so the application message comes behind the push. Its
    // arrival shows that consuming the push does not hold up what follows.
    pair.client.Send(push, 3, HIGH_PRIORITY, RELIABLE_ORDERED, 1, pair.serverAddress, false);
    pair.client.Send(app, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 1, pair.serverAddress, false);
    // Drops what the handshake left behind, so that the checks below see only the two messages.
    pair.serverPackets.clear();
    plugin.events.clear();
    pair.Run(5);
    ASSERT_EQ(pair.serverPackets.size(), 1u);
    EXPECT_EQ(pair.serverPackets[0][0], 150);
    ASSERT_GE(plugin.events.size(), 3u);
    EXPECT_EQ(plugin.events[0], "update");
    // The plugin was offered the push that the application never got.
    EXPECT_NE(std::find(plugin.events.begin(), plugin.events.end(), "receive 75"),
              plugin.events.end());
    // The plugin is declared after the pair and so destroyed before it; without this the server
    // would be left with a pointer to a dead plugin.
    pair.server.DetachPlugin(&plugin);
    EXPECT_EQ(plugin.GetRakPeerInterface(), nullptr);
}

// A peer destroyed without a Shutdown while it was not started left its
// plugins pointing at it, so a file-push worker could send through freed
// memory; a started one told them of the shutdown but not that it was gone.
TEST(PeerPlugins, DestroyedPeerDetachesEveryPlugin) {
    std::string path = ::testing::TempDir() + "peer_detach.bin";
    { std::ofstream(path, std::ios::binary) << std::string(5000, 'z'); }
    // Both states matter, because a peer that was never started has no running session to shut
    // down and must still let go of its plugins.
    for (bool started : {false, true}) {
        RecordingPlugin plugin;
        FileListTransfer transfer;
        // With a worker thread the push is read and sent away from this thread, which is what
        // makes a leftover peer pointer dangerous.
        transfer.StartIncrementalReadThreads(1);
        RakPeer* peer = new RakPeer();
        if (started) {
            peer->StartupForTest(2, SystemAddress("127.0.0.1", 60123), 7);
        }
        peer->AttachPlugin(&plugin);
        peer->AttachPlugin(&transfer);
        FileList list;
        list.AddFile("peer_detach.bin", path.c_str(), nullptr, 5000, 5000, FileListNodeContext(),
                     true);
        SystemAddress client("127.0.0.1", 47157);
        transfer.Send(&list, peer, client, 0, HIGH_PRIORITY, 1, nullptr, 1000);
        // The push waits for the client's acknowledgement of its first part.
        EXPECT_EQ(transfer.GetPendingFilesToAddress(client), 1u) << started;
        // No Shutdown or DetachPlugin comes first: destruction alone has to do the detaching. Both
        // plugins are still alive here and can be questioned afterwards.
        RakPeerInterface::DestroyInstance(peer);
        // Detaching must also drop the waiting push, since it could only go on through the peer
        // that is now gone.
        EXPECT_EQ(transfer.GetPendingFilesToAddress(client), 0u) << started;
        EXPECT_EQ(transfer.GetRakPeerInterface(), nullptr) << started;
        EXPECT_EQ(plugin.GetRakPeerInterface(), nullptr) << started;
        // The whole list is compared, so a second detach or any other callback would fail too.
        EXPECT_EQ(plugin.events, std::vector<std::string>({"detach"})) << started;
    }
    std::remove(path.c_str());
}

TEST(PeerPlugins, ToldOfNewAndClosedConnections) {
    // Plugins outlive the peers they are attached to.
    RecordingPlugin serverPlugin, clientPlugin;
    // Declared after the plugins, so it is destroyed before them and no detach is needed at the
    // end.
    TestPair pair;
    pair.server.AttachPlugin(&serverPlugin);
    pair.client.AttachPlugin(&clientPlugin);
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    auto has = [](const RecordingPlugin& p, const std::string& e) {
        return std::find(p.events.begin(), p.events.end(), e) != p.events.end();
    };
    EXPECT_TRUE(has(serverPlugin, "new incoming"));
    EXPECT_TRUE(has(clientPlugin, "new outgoing"));
    // With true as the second argument the remote side is sent a notice, so both plugins are given
    // the same reason, whichever side closed.
    pair.client.CloseConnection(pair.serverAddress, true, 0, LOW_PRIORITY);
    pair.Run(20);
    EXPECT_TRUE(has(serverPlugin, "closed " + std::to_string(LCR_DISCONNECTION_NOTIFICATION)));
    EXPECT_TRUE(has(clientPlugin, "closed " + std::to_string(LCR_DISCONNECTION_NOTIFICATION)));
}

// Each event after the handshake, and the last packet each side's
// application gets for it, with whether that side's peer raised it itself.
struct OriginCase {
    const char* name;
    std::function<void(TestPair&)> act;
    // How far to run the pair after act. A step is 10 virtual milliseconds, as 1200 of them make
    // 12 seconds.
    int steps;
    // The packet id and whether it was raised locally; -1 with false stands for no packet at all.
    std::pair<int, bool> server;
    std::pair<int, bool> client;
};

class PeerOriginTest : public ::testing::TestWithParam<OriginCase> {};

// Packets the peer raised itself used to reach the application marked as
// if they had come from the remote peer.
TEST_P(PeerOriginTest, OwnNotificationsAreMarkedLocalAndRemoteMessagesAreNot) {
    TestPair pair;
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    // A null act marks the handshake case. Its steps and expected pairs are not looked at, which
    // is why the table leaves them empty.
    if (GetParam().act == nullptr) {
        // The handshake itself: the server announces the connection, the
        // client passes on what the server accepted.
        EXPECT_EQ(pair.serverOrigins.back(),
                  std::make_pair(static_cast<int>(ID_NEW_INCOMING_CONNECTION), true));
        EXPECT_EQ(pair.clientOrigins.back(),
                  std::make_pair(static_cast<int>(ID_CONNECTION_REQUEST_ACCEPTED), false));
        return;
    }
    // Without this a side that receives nothing would be judged by its last handshake packet
    // instead of by none.
    pair.serverOrigins.clear();
    pair.clientOrigins.clear();
    GetParam().act(pair);
    pair.Run(GetParam().steps);
    std::pair<int, bool> none(-1, false);
    EXPECT_EQ(pair.serverOrigins.empty() ? none : pair.serverOrigins.back(), GetParam().server);
    EXPECT_EQ(pair.clientOrigins.empty() ? none : pair.clientOrigins.back(), GetParam().client);
}

INSTANTIATE_TEST_SUITE_P(
    PeerOrigin, PeerOriginTest,
    ::testing::Values(OriginCase{"Handshake", nullptr, 0, {}, {}},
                      OriginCase{"Message",
                                 [](TestPair& p) {
                                     // Only the server gets a packet here, and it is marked as
                                     // remote because the client's application sent it.
                                     const char app[2] = {static_cast<char>(150), 0};
                                     p.client.Send(app, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                                   p.serverAddress, false);
                                 },
                                 5,
                                 {150, false},
                                 {-1, false}},
                      OriginCase{"Notice",
                                 [](TestPair& p) {
                                     // Both sides expect true: the server learns of the close over
                                     // the wire, but the packet its application sees is raised by
                                     // its own peer.
                                     p.client.CloseConnection(p.serverAddress, true, 0,
                                                              LOW_PRIORITY);
                                 },
                                 20,
                                 {ID_DISCONNECTION_NOTIFICATION, true},
                                 {ID_DISCONNECTION_NOTIFICATION, true}},
                      OriginCase{"SilentCloseAndTimeOut",
                                 [](TestPair& p) {
                                     // The server is told of the loss at once, while the client
                                     // hears nothing and has to time out, so this case needs 1200
                                     // steps where the others need 20 or fewer.
                                     p.server.CloseConnection(p.clientAddress, false, 0,
                                                              LOW_PRIORITY);
                                 },
                                 1200,
                                 {ID_CONNECTION_LOST, true},
                                 {ID_CONNECTION_LOST, true}}),
    [](const ::testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

TEST(PeerPings, OccasionalPingEveryFiveSecondsOnlyWhenSwitchedOn) {
    TestPair pair;
    pair.server.SetOccasionalPing(true);
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    // Taken before the long run as the base for the counts below, which go over the whole log
    // again and so include these pings.
    size_t serverPings = MessagesTo(pair, false, ID_CONNECTED_PING).size();
    size_t clientPings = MessagesTo(pair, true, ID_CONNECTED_PING).size();
    pair.Run(1200);  // 12 virtual seconds
    size_t unreliable = 0;
    for (const WireMessage& m : MessagesTo(pair, false, ID_CONNECTED_PING)) {
        unreliable += m.reliability == UNRELIABLE;
    }
    // The handshake ping, one right after connecting, then at 5 s and 10 s.
    EXPECT_GE(unreliable, serverPings + 2);
    EXPECT_LE(unreliable, serverPings + 4);
    // The client has occasional pings off: only reliable keep-alives.
    size_t clientUnreliable = 0;
    for (const WireMessage& m : MessagesTo(pair, true, ID_CONNECTED_PING)) {
        clientUnreliable += m.reliability == UNRELIABLE;
    }
    // The base counts pings of any reliability, so equality means that the client's early pings
    // were all unreliable and that it sent no unreliable one during the long run.
    EXPECT_EQ(clientUnreliable, clientPings);
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTED);
    int average = pair.server.GetAveragePing(pair.clientAddress);
    EXPECT_GE(average, 0);
    // The lowest sample can never exceed the average.
    EXPECT_LE(pair.server.GetLowestPing(pair.clientAddress), average);
}

TEST(PeerClose, NoticeIsOneOrderedByteBehindEarlierMessages) {
    TestPair pair;
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    const char app[2] = {static_cast<char>(150), 0};
    // Sent at high priority on channel 0, where the low-priority notice follows. Ordering, not
    // priority, has to keep the notice behind it.
    pair.server.Send(app, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.clientAddress, false);
    pair.server.CloseConnection(pair.clientAddress, true, 0, LOW_PRIORITY);
    pair.Run(20);
    auto notices = MessagesTo(pair, false, ID_DISCONNECTION_NOTIFICATION);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].reliability, RELIABLE_ORDERED);
    // 8 bits is the id byte alone, with no reason or other data after it.
    EXPECT_EQ(notices[0].bits, 8u);
    EXPECT_EQ(notices[0].channel, 0);
    EXPECT_EQ(notices[0].orderingIndex, 2u);  // after ACCEPTED (0) and the message (1)
    ASSERT_EQ(pair.clientPackets.back().size(), 1u);
    EXPECT_EQ(pair.clientPackets.back()[0], ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(pair.serverPackets.back()[0], ID_DISCONNECTION_NOTIFICATION);
    // The address still resolves to index 0 after the close.
    EXPECT_EQ(pair.server.GetIndexFromSystemAddress(pair.clientAddress), 0);
}

TEST(PeerClose, SilentCloseLeavesThePeerToTimeOut) {
    TestPair pair;
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    pair.server.CloseConnection(pair.clientAddress, false, 0, LOW_PRIORITY);
    // The loss is reported before the pair runs at all. Draining also takes the packet off the
    // server's queue, so anything found there at the end would be a second report.
    EXPECT_EQ(TestPair::DrainIds(pair.server), std::vector<int>({ID_CONNECTION_LOST}));
    pair.clientPackets.clear();
    pair.serverPackets.clear();
    // 900 steps are 9 virtual seconds and the next 300 make it 12, so the client's time-out has to
    // fall between the two.
    pair.Run(900);
    EXPECT_TRUE(pair.clientPackets.empty()) << "lost before the time-out";
    pair.Run(300);
    ASSERT_EQ(pair.clientPackets.size(), 1u);
    EXPECT_EQ(pair.clientPackets[0][0], ID_CONNECTION_LOST);
    EXPECT_TRUE(pair.serverPackets.empty()) << "the server was told twice";
}

TEST(PeerTimeWidth, HandshakeAndPingLengthsFollowTheTimeWidth) {
    // Stock figures for 64-bit time; the 32-bit form is 4 bytes shorter per
    // time field.
    const size_t request = kTimeBytes == 4 ? 18 : 22;
    const size_t accepted = kTimeBytes == 4 ? 88 : 96;
    const size_t incoming = kTimeBytes == 4 ? 86 : 94;
    const size_t ping = kTimeBytes == 4 ? 5 : 9;
    const size_t pong = kTimeBytes == 4 ? 9 : 17;
    TestPair pair;
    // The request carries the password, terminator included, so a password of another length would
    // change the expected request size.
    const char password[4] = {'a', 'b', 'c', 0};
    pair.server.SetIncomingPassword(password, 4);
    ASSERT_TRUE(pair.Connect(password, 4));
    // Stops the test before the next line would index an empty vector.
    ASSERT_FALSE(MessagesTo(pair, true, ID_CONNECTION_REQUEST).empty());
    EXPECT_EQ(MessagesTo(pair, true, ID_CONNECTION_REQUEST)[0].payload.size(), request);
    EXPECT_EQ(MessagesTo(pair, false, ID_CONNECTION_REQUEST_ACCEPTED)[0].payload.size(), accepted);
    EXPECT_EQ(MessagesTo(pair, true, ID_NEW_INCOMING_CONNECTION)[0].payload.size(), incoming);
    EXPECT_EQ(MessagesTo(pair, true, ID_CONNECTED_PING)[0].payload.size(), ping);
    EXPECT_EQ(MessagesTo(pair, false, ID_CONNECTED_PONG)[0].payload.size(), pong);
}

// What a sender learns of what a connection has acknowledged: the bytes of
// its ordered messages on one channel, only once the other side's
// acknowledgements came, and a number that tells a later connection from
// the same address.
TEST(PeerAcknowledged, CountsTheOrderedBytesOfAChannelAsTheirAcknowledgementsCome) {
    TestPair pair;
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    pair.Run(5);
    uint64_t bytes = 1;
    uint64_t connection = 0;
    uint64_t channelZero = 0;
    ASSERT_TRUE(pair.server.GetAcknowledgedBytes(pair.clientAddress, 0, &channelZero, &connection));
    ASSERT_TRUE(pair.server.GetAcknowledgedBytes(pair.clientAddress, 1, &bytes, &connection));
    EXPECT_EQ(bytes, 0u);
    uint64_t first = connection;

    std::vector<char> big(5000, 'b');
    big[0] = static_cast<char>(150);
    const char loose[3] = {static_cast<char>(150), 1, 2};
    pair.server.Send(big.data(), 5000, HIGH_PRIORITY, RELIABLE_ORDERED, 1, pair.clientAddress,
                     false);
    pair.server.Send(loose, 3, HIGH_PRIORITY, RELIABLE, 1, pair.clientAddress, false);
    // Nothing comes back from the client for a while.
    pair.filter = [](bool toServer, std::vector<unsigned char>&) { return !toServer; };
    pair.Run(5);
    ASSERT_TRUE(pair.server.GetAcknowledgedBytes(pair.clientAddress, 1, &bytes, &connection));
    EXPECT_EQ(bytes, 0u);
    pair.filter = nullptr;
    pair.Run(50);
    ASSERT_TRUE(pair.server.GetAcknowledgedBytes(pair.clientAddress, 1, &bytes, &connection));
    EXPECT_EQ(bytes, 5000u);  // the unordered message counts on no channel
    uint64_t zeroNow = 0;
    ASSERT_TRUE(pair.server.GetAcknowledgedBytes(pair.clientAddress, 0, &zeroNow, &connection));
    EXPECT_EQ(zeroNow, channelZero);
    EXPECT_EQ(connection, first);

    EXPECT_FALSE(
        pair.server.GetAcknowledgedBytes(SystemAddress("127.0.0.1", 1), 1, &bytes, &connection));
    EXPECT_FALSE(pair.server.GetAcknowledgedBytes(pair.clientAddress, NUMBER_OF_ORDERED_STREAMS,
                                                  &bytes, &connection));

    pair.client.CloseConnection(pair.serverAddress, true, 0, LOW_PRIORITY);
    pair.Run(20);
    EXPECT_FALSE(pair.server.GetAcknowledgedBytes(pair.clientAddress, 1, &bytes, &connection));
    pair.serverPackets.clear();
    pair.clientPackets.clear();
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    ASSERT_TRUE(pair.server.GetAcknowledgedBytes(pair.clientAddress, 1, &bytes, &connection));
    EXPECT_EQ(bytes, 0u);
    EXPECT_NE(connection, first);
}

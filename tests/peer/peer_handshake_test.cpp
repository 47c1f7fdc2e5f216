// The handshake as the wire carries it, byte for byte, and every refusal a
// client can be told, driven through the test entry on a virtual clock.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/peer/test_pair.h"
#include "transport/offline_messages.h"

using namespace RakNet;
using peer_test::DecodeDataDatagram;
using peer_test::Exchange;
using peer_test::TestPair;
using peer_test::WireMessage;

namespace {

const unsigned char kMagic[16] = {0x00, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0xFE, 0xFE,
                                  0xFD, 0xFD, 0xFD, 0xFD, 0x12, 0x34, 0x56, 0x78};
// The fourth element is an explicit zero, so passing length 4 makes the terminator part of the
// password. The InvalidPassword case sets "abc" with length 3, which differs from this in that one
// byte alone.
const char kPassword[4] = {'a', 'b', 'c', 0};

std::vector<unsigned char> Bytes(std::initializer_list<int> list) {
    std::vector<unsigned char> v;
    for (int b : list) {
        v.push_back(static_cast<unsigned char>(b));
    }
    return v;
}

// Copies the bytes from .. from + n - 1, so Slice(v, 8, 2) gives bytes 8 and 9. The range must lie
// inside v, since the iterators are not checked here.
std::vector<unsigned char> Slice(const std::vector<unsigned char>& v, size_t from, size_t n) {
    return std::vector<unsigned char>(v.begin() + from, v.begin() + from + n);
}

// The first offline datagram with that id in the given direction.
const Exchange* FindOffline(const std::vector<Exchange>& log, bool toServer, int id) {
    // The result points into the log itself, so it holds only until the log grows or goes away.
    // Null means no match, and callers assert on that before they read through it.
    for (const Exchange& e : log) {
        if (e.toServer == toServer && !e.data.empty() && e.data[0] == id) {
            return &e;
        }
    }
    return nullptr;
}

// The first connected message with that id in the given direction.
bool FindMessage(const std::vector<Exchange>& log, bool toServer, int id, WireMessage* out) {
    // Fills *out with a copy and returns true on a match; on false *out is left as it was.
    for (const Exchange& e : log) {
        if (e.toServer != toServer) {
            continue;
        }
        // One datagram can carry several messages, so each decoded one is looked at, not just the
        // first.
        for (const WireMessage& m : DecodeDataDatagram(e.data)) {
            if (!m.payload.empty() && m.payload[0] == id) {
                *out = m;
                return true;
            }
        }
    }
    return false;
}

// The two GUIDs differ only in their last byte, 0x35 against 0x3A, so an answer carrying the wrong
// side's GUID shows up as a one-byte mismatch.
const std::vector<unsigned char> kServerGuidBytes =
    Bytes({0x00, 0x06, 0x62, 0xF0, 0x4A, 0x3A, 0x68, 0x35});
const std::vector<unsigned char> kClientGuidBytes =
    Bytes({0x00, 0x06, 0x62, 0xF0, 0x4A, 0x3A, 0x68, 0x3A});
// 127.0.0.1:60123 and 127.0.0.1:47157 in the inverted wire form.
const std::vector<unsigned char> kServerAddressBytes =
    Bytes({0x04, 0x80, 0xFF, 0xFF, 0xFE, 0xEA, 0xDB});
// Each address byte is complemented: 127 becomes 0x80, 0 becomes 0xFF and 1 becomes 0xFE. The port
// is not, and goes high byte first: 47157 is 184 * 256 + 53, so 0xB8 0x35, and the server's 60123
// is 0xEA 0xDB.
const std::vector<unsigned char> kClientAddressBytes =
    Bytes({0x04, 0x80, 0xFF, 0xFF, 0xFE, 0xB8, 0x35});

class HandshakeTest : public ::testing::Test {
protected:
    // Each test gets a new pair whose handshake is already over, so the bodies only read what
    // pair.log and the packet lists recorded. A failed assertion in SetUp keeps the body from
    // running on an unconnected pair.
    void SetUp() override {
        pair.server.SetIncomingPassword(kPassword, 4);
        ASSERT_TRUE(pair.Connect(kPassword, 4));
    }
    TestPair pair;
};

// Starts a handshake whose connected datagrams (the connection request
// first) never reach the server, and runs it: the server's slot stays
// unverified.
void StartHeldBackHandshake(TestPair& pair, int steps) {
    // A filter that returns false drops the datagram. Connected datagrams have the top bit of
    // their first byte set and offline ones do not: 0x84 towards the server is dropped, 0x07
    // passes. The filter stays installed after this function returns, so the request is held back
    // for the rest of the test.
    pair.filter = [](bool toServer, std::vector<unsigned char>& d) {
        return !toServer || (d[0] & 0x80) == 0;
    };
    // Up to 12 tries, 500 ms apart, with no password; tests that use this helper leave the server
    // without one.
    pair.client.Connect("127.0.0.1", pair.serverAddress.port, nullptr, 0, nullptr, 0, 12, 500, 0);
    pair.Run(steps);
}

}  // namespace

TEST_F(HandshakeTest, OpenConnectionExchangeIsByteExact) {
    const Exchange* r1 = FindOffline(pair.log, true, ID_OPEN_CONNECTION_REQUEST_1);
    ASSERT_NE(r1, nullptr);
    // 1464 is 1492 less 28 bytes of IPv4 and UDP headers (20 + 8): the datagram is padded so that
    // the whole IP packet has the size being probed.
    EXPECT_EQ(r1->data.size(), 1464u);  // the 1492 probe
    EXPECT_EQ(0, memcmp(r1->data.data() + 1, kMagic, 16));
    // The protocol version comes right after the id and the 16 magic bytes, at 1 + 16 = 17. The
    // refusal tests below change this same byte.
    EXPECT_EQ(r1->data[17], 6);

    const Exchange* p1 = FindOffline(pair.log, false, ID_OPEN_CONNECTION_REPLY_1);
    ASSERT_NE(p1, nullptr);
    // The expected reply is built field by field and compared whole, so an extra or missing byte
    // fails as well as a wrong one. It comes to 1 + 16 + 8 + 3 = 28 bytes.
    std::vector<unsigned char> reply1 = Bytes({0x06});
    reply1.insert(reply1.end(), kMagic, kMagic + 16);
    reply1.insert(reply1.end(), kServerGuidBytes.begin(), kServerGuidBytes.end());
    // The last two bytes are the MTU, high byte first: 0x05D4 is 5 * 256 + 212 = 1492.
    for (int b : {0x00, 0x05, 0xD4}) {
        reply1.push_back(static_cast<unsigned char>(b));
    }
    EXPECT_EQ(p1->data, reply1);

    const Exchange* r2 = FindOffline(pair.log, true, ID_OPEN_CONNECTION_REQUEST_2);
    ASSERT_NE(r2, nullptr);
    // The second request names the server's address as the client sees it, then the MTU, then the
    // client's GUID: 1 + 16 + 7 + 2 + 8 = 34 bytes, the size of the request buffers in the refusal
    // tests below.
    std::vector<unsigned char> request2 = Bytes({0x07});
    request2.insert(request2.end(), kMagic, kMagic + 16);
    request2.insert(request2.end(), kServerAddressBytes.begin(), kServerAddressBytes.end());
    request2.push_back(0x05);
    request2.push_back(0xD4);
    request2.insert(request2.end(), kClientGuidBytes.begin(), kClientGuidBytes.end());
    EXPECT_EQ(r2->data, request2);

    const Exchange* p2 = FindOffline(pair.log, false, ID_OPEN_CONNECTION_REPLY_2);
    ASSERT_NE(p2, nullptr);
    // The second reply carries the client's address back, then the agreed MTU of 1492 and a final
    // zero byte: 1 + 16 + 8 + 7 + 3 = 35 bytes.
    std::vector<unsigned char> reply2 = Bytes({0x08});
    reply2.insert(reply2.end(), kMagic, kMagic + 16);
    reply2.insert(reply2.end(), kServerGuidBytes.begin(), kServerGuidBytes.end());
    reply2.insert(reply2.end(), kClientAddressBytes.begin(), kClientAddressBytes.end());
    for (int b : {0x05, 0xD4, 0x00}) {
        reply2.push_back(static_cast<unsigned char>(b));
    }
    EXPECT_EQ(p2->data, reply2);
}

TEST_F(HandshakeTest, ConnectionRequestCarriesGuidTimeAndPasswordWithItsZero) {
    WireMessage m;
    ASSERT_TRUE(FindMessage(pair.log, true, ID_CONNECTION_REQUEST, &m));
    EXPECT_EQ(m.reliability, RELIABLE);
    // One id byte, 8 of GUID, 4 of time, 1 security flag and 4 of password make 18. It is an
    // ASSERT because the slices below would otherwise read past the end.
    ASSERT_EQ(m.payload.size(), 18u);
    // 18 * 8 = 144: the message fills its last byte, with no padding bits.
    EXPECT_EQ(m.bits, 144u);
    EXPECT_EQ(Slice(m.payload, 1, 8), kClientGuidBytes);
    EXPECT_EQ(m.payload[13], 0);  // no security
    EXPECT_EQ(Slice(m.payload, 14, 4), Bytes({0x61, 0x62, 0x63, 0x00}));
}

TEST_F(HandshakeTest, AcceptedIs88BytesOrderedOnChannelZero) {
    WireMessage m;
    ASSERT_TRUE(FindMessage(pair.log, false, ID_CONNECTION_REQUEST_ACCEPTED, &m));
    EXPECT_EQ(m.reliability, RELIABLE_ORDERED);
    EXPECT_EQ(m.channel, 0);
    EXPECT_EQ(m.orderingIndex, 0u);
    // The layout is id 1, client address 7, slot 2, ten internal addresses of 7 bytes each, and
    // two times of 4 bytes: 1 + 7 + 2 + 70 + 8 = 88.
    ASSERT_EQ(m.payload.size(), 88u);
    EXPECT_EQ(Slice(m.payload, 1, 7), kClientAddressBytes);
    EXPECT_EQ(Slice(m.payload, 8, 2), Bytes({0x00, 0x00}));  // slot 0
    // The first internal address is the server's own, the rest unassigned.
    EXPECT_EQ(Slice(m.payload, 10, 7), kServerAddressBytes);
    EXPECT_EQ(Slice(m.payload, 73, 7), Bytes({0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    // The echo of the request's time.
    WireMessage request;
    ASSERT_TRUE(FindMessage(pair.log, true, ID_CONNECTION_REQUEST, &request));
    // In the request the time follows the id and the GUID, at byte 1 + 8 = 9; in the acceptance it
    // follows the address list, at 80.
    EXPECT_EQ(Slice(m.payload, 80, 4), Slice(request.payload, 9, 4));
}

TEST_F(HandshakeTest, NewIncomingConnectionIs86BytesAndSurfacesWhole) {
    WireMessage m;
    ASSERT_TRUE(FindMessage(pair.log, true, ID_NEW_INCOMING_CONNECTION, &m));
    EXPECT_EQ(m.reliability, RELIABLE_ORDERED);
    EXPECT_EQ(m.orderingIndex, 0u);
    // Like the acceptance but without the two slot bytes: 1 + 7 + 70 + 4 + 4 = 86, which puts the
    // first time at byte 78.
    ASSERT_EQ(m.payload.size(), 86u);
    EXPECT_EQ(Slice(m.payload, 1, 7), kServerAddressBytes);
    WireMessage accepted;
    ASSERT_TRUE(FindMessage(pair.log, false, ID_CONNECTION_REQUEST_ACCEPTED, &accepted));
    // The client echoes the time the server put last in its acceptance, so each side gets its own
    // time back once during the handshake.
    EXPECT_EQ(Slice(m.payload, 78, 4), Slice(accepted.payload, 84, 4));

    // The loops below check nothing when the wanted packet is missing, so these flags prove that
    // the comparisons really ran.
    bool serverSaw = false, clientSaw = false;
    for (const auto& p : pair.serverPackets) {
        if (p[0] == ID_NEW_INCOMING_CONNECTION) {
            serverSaw = true;
            EXPECT_EQ(p, m.payload);
        }
    }
    for (const auto& p : pair.clientPackets) {
        if (p[0] == ID_CONNECTION_REQUEST_ACCEPTED) {
            clientSaw = true;
            EXPECT_EQ(p, accepted.payload);
        }
    }
    EXPECT_TRUE(serverSaw);
    EXPECT_TRUE(clientSaw);
}

TEST_F(HandshakeTest, PingIsFiveBytesAndPongNine) {
    WireMessage ping, pong;
    // The first ping from the client is paired with the first pong from the server. The pong
    // repeats the ping's four time bytes right after its id and adds four more, hence 9 bytes
    // against 5.
    ASSERT_TRUE(FindMessage(pair.log, true, ID_CONNECTED_PING, &ping));
    EXPECT_EQ(ping.reliability, UNRELIABLE);
    EXPECT_EQ(ping.payload.size(), 5u);
    ASSERT_TRUE(FindMessage(pair.log, false, ID_CONNECTED_PONG, &pong));
    EXPECT_EQ(pong.reliability, UNRELIABLE);
    ASSERT_EQ(pong.payload.size(), 9u);
    EXPECT_EQ(Slice(pong.payload, 1, 4), Slice(ping.payload, 1, 4));
    // Neither side's application sees pings or pongs.
    for (const auto& p : pair.serverPackets) {
        EXPECT_NE(p[0], ID_CONNECTED_PING);
        EXPECT_NE(p[0], ID_CONNECTED_PONG);
    }
}

TEST_F(HandshakeTest, SlotAddressAndPingAfterConnecting) {
    EXPECT_EQ(pair.server.GetSystemAddressFromIndex(0), pair.clientAddress);
    EXPECT_EQ(pair.server.GetIndexFromSystemAddress(pair.clientAddress), 0);
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTED);
    EXPECT_EQ(pair.server.NumberOfConnections(), 1);
    EXPECT_EQ(pair.server.GetGuidFromSystemAddress(pair.clientAddress).g, TestPair::kClientGuid);
    // An address the server does not know gives -1, as the last check shows, so a value of zero or
    // more means a ping was really measured during the handshake.
    EXPECT_GE(pair.server.GetLastPing(pair.clientAddress), 0);
    EXPECT_LT(pair.server.GetLastPing(pair.clientAddress), 65535);
    EXPECT_EQ(pair.server.GetLastPing(SystemAddress("127.0.0.1", 1)), -1);
}

TEST(HandshakeSlots, PendingSlotIsInvisibleToIndexLookup) {
    TestPair pair;
    StartHeldBackHandshake(pair, 3);
    // The two lookups differ for a pending slot: by index it looks empty, while by address it is
    // already found in slot 0. It also does not count as a connection yet.
    EXPECT_EQ(pair.server.GetSystemAddressFromIndex(0), UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_EQ(pair.server.GetIndexFromSystemAddress(pair.clientAddress), 0);
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTING);
    EXPECT_EQ(pair.server.NumberOfConnections(), 0);
}

// Each refusal a client can get, and what its application is told.
struct RefusalCase {
    // Used as the suffix of the generated test name, so it must be unique among the cases and hold
    // only characters that googletest accepts there.
    const char* name;
    // Runs after the server has its normal password and before the client connects, so it can
    // override the password or install a filter that sees the first datagram.
    std::function<void(TestPair&)> arrange;
    int clientId;
    // Counts the id byte, so 1 means the application gets nothing but the id.
    size_t clientLength;
    bool clientLocal;  // raised by the client's own peer, not by the server
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, ClientIsToldAndServerIsNot) {
    TestPair pair;
    pair.server.SetIncomingPassword(kPassword, 4);
    // The order matters: setting the normal password after this call would undo the
    // InvalidPassword case.
    GetParam().arrange(pair);
    pair.client.Connect("127.0.0.1", pair.serverAddress.port, kPassword, 4, nullptr, 0, 12, 500, 0);
    pair.Run(800);  // 8 virtual seconds: past the client's last attempt
    ASSERT_FALSE(pair.clientPackets.empty());
    EXPECT_EQ(pair.clientPackets[0][0], GetParam().clientId);
    EXPECT_EQ(pair.clientPackets[0].size(), GetParam().clientLength);
    // Exactly one packet over the whole attempt: the refusal must end it, with no second report
    // when the remaining tries would have run out.
    EXPECT_EQ(pair.clientPackets.size(), 1u);
    // clientOrigins runs parallel to clientPackets; its second member tells whether the client's
    // own peer raised the packet.
    EXPECT_EQ(pair.clientOrigins[0].second, GetParam().clientLocal);
    for (const auto& p : pair.serverPackets) {
        EXPECT_NE(p[0], ID_NEW_INCOMING_CONNECTION);
    }
    EXPECT_EQ(pair.server.NumberOfConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(RefusalCase{"InvalidPassword",
                                  [](TestPair& p) { p.server.SetIncomingPassword("abc", 3); },
                                  ID_INVALID_PASSWORD, 2, false},
                      RefusalCase{"Banned",
                                  [](TestPair& p) { p.server.AddToBanList("127.0.0.*", 0); },
                                  ID_CONNECTION_BANNED, 1, false},
                      RefusalCase{"NoFreeIncomingConnections",
                                  [](TestPair& p) { p.server.SetMaximumIncomingConnections(0); },
                                  ID_NO_FREE_INCOMING_CONNECTIONS, 1, false},
                      RefusalCase{"IncompatibleProtocol",
                                  [](TestPair& p) {
                                      // The filter gets the datagram by reference, so the change
                                      // of version 6 to 5 is made in what the server receives. The
                                      // client itself still sends its normal request.
                                      p.filter = [](bool toServer, std::vector<unsigned char>& d) {
                                          if (toServer && d[0] == ID_OPEN_CONNECTION_REQUEST_1) {
                                              d[17] = 5;
                                          }
                                          return true;
                                      };
                                  },
                                  ID_INCOMPATIBLE_PROTOCOL_VERSION, 1, false},
                      RefusalCase{"NoAnswer",
                                  [](TestPair& p) {
                                      // Nothing reaches the server, so only the client can end the
                                      // attempt, which is why this is the one case marked as
                                      // local.
                                      p.filter = [](bool toServer, std::vector<unsigned char>&) {
                                          return !toServer;
                                      };
                                  },
                                  ID_CONNECTION_ATTEMPT_FAILED, 1, true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(Refusals, IncompatibleProtocolReplyIs26Bytes) {
    TestPair pair;
    // Only the id is given; the rest of the array is zero, which serves as the padding of a
    // full-size probe.
    unsigned char request[1464] = {0x05};
    memcpy(request + 1, kMagic, 16);
    // One above the server's version 6, where the parameterized case uses 5: newer and older
    // clients are both refused.
    request[17] = 7;
    pair.server.ProcessDatagramForTest(request, sizeof(request), pair.clientAddress, pair.now);
    auto out = pair.server.TakeOutboxForTest();
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].m_vData.size(), 26u);
    EXPECT_EQ(out[0].m_vData[0], ID_INCOMPATIBLE_PROTOCOL_VERSION);
    // The reply states the server's own version, not the one asked for. With it the length is 1 +
    // 1 + 16 + 8 = 26.
    EXPECT_EQ(out[0].m_vData[1], 6);
    EXPECT_EQ(0, memcmp(out[0].m_vData.data() + 2, kMagic, 16));
    EXPECT_EQ(Slice(out[0].m_vData, 18, 8), kServerGuidBytes);
}

TEST(Refusals, AttemptFailsAfterThirteenProbesOfShrinkingSize) {
    TestPair pair;
    std::vector<size_t> sizes;
    // Records the size of each probe and drops traffic both ways, so the client hears nothing and
    // goes through its full schedule.
    pair.filter = [&sizes](bool toServer, std::vector<unsigned char>& d) {
        if (toServer) {
            sizes.push_back(d.size());
        }
        return false;
    };
    pair.client.Connect("127.0.0.1", pair.serverAddress.port, nullptr, 0, nullptr, 0, 12, 500, 0);
    // At 10 ms a step this is 6.4 s. Thirteen probes 500 ms apart leave at 0, 0.5, .. 6.0 s, and
    // the last one has until 6.5 s; the 30 further steps go past that.
    pair.Run(640);
    EXPECT_TRUE(pair.clientPackets.empty()) << "failed before the last probe had its time";
    pair.Run(30);
    ASSERT_EQ(sizes.size(), 13u);
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Four probes for an MTU of 1492, four for 1200 and five for 576, each less the 28 header
        // bytes: 1464, 1172 and 548.
        EXPECT_EQ(sizes[i], i < 4 ? 1464u : i < 8 ? 1172u : 548u) << "probe " << i;
    }
    ASSERT_EQ(pair.clientPackets.size(), 1u);
    EXPECT_EQ(pair.clientPackets[0][0], ID_CONNECTION_ATTEMPT_FAILED);
}

TEST(Refusals, SameGuidFromAnotherAddressIsAlreadyConnected) {
    TestPair pair;
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    // A second client that claims the first one's GUID.
    unsigned char request[34];
    int n = OfflineMessages::WriteRequest2(request, pair.serverAddress, 1492,
                                           RakNetGUID(TestPair::kClientGuid));
    // The source port is new, so the GUID is the only thing that ties this request to the
    // connected client.
    pair.server.ProcessDatagramForTest(request, n, SystemAddress("127.0.0.1", 5000), pair.now);
    auto out = pair.server.TakeOutboxForTest();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_vData[0], ID_ALREADY_CONNECTED);
    EXPECT_EQ(out[0].m_vData.size(), 25u);
}

TEST(Refusals, RepeatedRequest2IsAnsweredAgainUnchanged) {
    TestPair pair;
    unsigned char request[34];
    int n = OfflineMessages::WriteRequest2(request, pair.serverAddress, 1492, RakNetGUID(77));
    SystemAddress from("127.0.0.1", 5000);
    pair.server.ProcessDatagramForTest(request, n, from, pair.now);
    // This is what a client does when the first reply is lost. The server must give the same
    // answer and keep the one slot, not refuse the client as already connected or take a second
    // slot for it.
    pair.server.ProcessDatagramForTest(request, n, from, pair.now);
    auto out = pair.server.TakeOutboxForTest();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].m_vData[0], ID_OPEN_CONNECTION_REPLY_2);
    EXPECT_EQ(out[0].m_vData, out[1].m_vData);
    EXPECT_EQ(pair.server.GetIndexFromSystemAddress(from), 0);
    EXPECT_EQ(pair.server.GetIndexFromSystemAddress(SystemAddress("127.0.0.1", 5001)), -1);
}

// The address used to be banned as well, and a forged source let anyone
// shut out any address.
TEST(Handshake, WrongFirstMessageClosesTheSlotWithoutBanningTheAddress) {
    TestPair pair;
    StartHeldBackHandshake(pair, 2);
    ASSERT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTING);
    // An unreliable application message as the first connected message.
    const unsigned char datagram[] = {0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0xC8};
    // Handed straight to the server, because the filter of the held-back handshake stops connected
    // datagrams on the simulated link.
    pair.server.ProcessDatagramForTest(datagram, sizeof(datagram), pair.clientAddress, pair.now);
    EXPECT_NE(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTING);
    EXPECT_FALSE(pair.server.IsBanned("127.0.0.1"));
    // The application was not told of the handshake, so it must not be told of its end either.
    EXPECT_TRUE(TestPair::Drain(pair.server).empty());
}

// Only handshakes that have not sent their connection request give way to
// new ones: one that has is a client a round trip from connecting.
TEST(Handshake, HandshakeWithItsConnectionRequestInIsNotEvictedByAFlood) {
    TestPair pair;
    // The server's acceptance never reaches the client.
    pair.filter = [](bool toServer, std::vector<unsigned char>& d) {
        return toServer || (d[0] & 0x80) == 0;
    };
    pair.client.Connect("127.0.0.1", pair.serverAddress.port, nullptr, 0, nullptr, 0, 12, 500, 0);
    pair.Run(3);
    ASSERT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTING);
    unsigned char request[MAXIMUM_MTU_SIZE];
    for (int i = 0; i < 100; ++i) {
        int n =
            OfflineMessages::WriteRequest2(request, pair.serverAddress, 1492, RakNetGUID(1000 + i));
        SystemAddress forged("127.0.0.1", static_cast<uint16_t>(3000 + i));
        pair.server.ProcessDatagramForTest(request, n, forged, pair.now);
    }
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTING);
    EXPECT_EQ(pair.server.GetIndexFromSystemAddress(pair.clientAddress), 0);
}

TEST(Handshake, ServerDropsAnUnansweredHandshakeAfterTenSeconds) {
    TestPair pair;
    StartHeldBackHandshake(pair, 2);
    ASSERT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_CONNECTING);
    // 1010 steps are 10.1 virtual seconds, just past the ten-second limit on a pending handshake.
    pair.Run(1010);
    EXPECT_EQ(pair.server.GetConnectionState(pair.clientAddress), IS_DISCONNECTED);
    EXPECT_TRUE(pair.serverPackets.empty());
    // The client's side ends as a failed attempt.
    ASSERT_FALSE(pair.clientPackets.empty());
    EXPECT_EQ(pair.clientPackets.back()[0], ID_CONNECTION_ATTEMPT_FAILED);
}

// A link that doubles datagrams hands the server every datagram of the
// handshake twice, late copies included: the server still tells its
// application of the connection once, and a message sent once arrives once.
TEST(HandshakeDuplicates, EveryDatagramTwiceStillOneConnectionAndOneMessage) {
    TestPair pair;
    std::vector<std::vector<unsigned char>> toServer;
    // Keeps a copy of each datagram bound for the server, in sending order, and lets the original
    // through.
    pair.filter = [&toServer](bool server, std::vector<unsigned char>& d) {
        if (server) {
            toServer.push_back(d);
        }
        return true;
    };
    ASSERT_TRUE(pair.Connect(nullptr, 0));
    const unsigned char message[] = {ID_USER_PACKET_ENUM + 10, 1, 2, 3};
    pair.client.Send(reinterpret_cast<const char*>(message), sizeof(message), HIGH_PRIORITY,
                     RELIABLE_ORDERED, 0, pair.serverAddress, false);
    pair.Run(5);
    // The filter must go before the replay. Run below makes the client send more, and the filter
    // would append those datagrams to the vector the loop is walking, which can invalidate its
    // iterators.
    pair.filter = nullptr;
    for (const std::vector<unsigned char>& d : toServer) {
        // The copies keep the original bytes and source address, so the server has to recognise
        // them as repeats by their content, from the first offline probe to the user message.
        pair.server.ProcessDatagramForTest(d.data(), static_cast<int>(d.size()), pair.clientAddress,
                                           pair.now);
        pair.Run(1);
    }
    pair.Run(20);
    int connections = 0;
    int messages = 0;
    for (const auto& p : pair.serverPackets) {
        connections += !p.empty() && p[0] == ID_NEW_INCOMING_CONNECTION ? 1 : 0;
        messages += !p.empty() && p[0] == ID_USER_PACKET_ENUM + 10 ? 1 : 0;
    }
    // Counted over the whole test, the first delivery included, so 2 would mean that a replayed
    // copy got through to the application.
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(messages, 1);
}

// From received bytes to handler calls: ids, time stamps, two-byte ids,
// the connection events and the internal ids a client may not send.
#include <gtest/gtest.h>

#include <vector>

#include "server/net/message_catalogue.h"
#include "server/net/network.h"
#include "transport/rak_net_types.h"

namespace {

struct Call {
    int nPlayerIndex;
    int nMessageId;
    unsigned int nLength;
    int nFirstByte;  // -1 for an empty payload
};

std::vector<Call> g_aCalls;
std::vector<int> g_aHandlerIds;

template <int HandlerId>
void Record(int playerIndex, int messageId, const unsigned char* payload, unsigned int length) {
    g_aCalls.push_back({playerIndex, messageId, length, length > 0 ? payload[0] : -1});
    g_aHandlerIds.push_back(HandlerId);
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_aCalls.clear();
        g_aHandlerIds.clear();
        m_Network.RegisterHandler(145, Record<145>);
        m_Network.RegisterHandler(146, Record<146>);
        m_Network.RegisterHandler(161, Record<161>);
        m_Network.RegisterHandler(256, Record<256>);
        m_Network.RegisterHandler(300, Record<300>);
    }

    // Parses the bytes as the receive loop does and dispatches them; answers
    // whether the packet was a message.
    bool Receive(std::vector<unsigned char> bytes, bool local = false) {
        RakNet::Packet packet;
        packet.data = bytes.data();
        packet.length = static_cast<unsigned int>(bytes.size());
        packet.wasGeneratedLocally = local;
        int id = -1;
        const unsigned char* payload = nullptr;
        unsigned int length = 0;
        if (!CNetwork::ParsePacket(&packet, &id, &payload, &length)) {
            return false;
        }
        m_Network.Dispatch(7, id, payload, length);
        return true;
    }

    CNetwork m_Network;
};

TEST_F(DispatchTest, OneByteIdReachesItsHandlerWithAnEmptyPayload) {
    ASSERT_TRUE(Receive({161}));
    ASSERT_EQ(g_aCalls.size(), 1u);
    EXPECT_EQ(g_aHandlerIds[0], 161);
    EXPECT_EQ(g_aCalls[0].nPlayerIndex, 7);
    EXPECT_EQ(g_aCalls[0].nMessageId, 161);
    EXPECT_EQ(g_aCalls[0].nLength, 0u);
}

TEST_F(DispatchTest, TimeStampIsSkipped) {
    ASSERT_TRUE(Receive({27, 1, 2, 3, 4, 161, 0x55}));
    ASSERT_EQ(g_aCalls.size(), 1u);
    EXPECT_EQ(g_aCalls[0].nMessageId, 161);
    EXPECT_EQ(g_aCalls[0].nLength, 1u);
    EXPECT_EQ(g_aCalls[0].nFirstByte, 0x55);

    ASSERT_TRUE(Receive({27, 1, 2, 3, 4, 161}));
    EXPECT_EQ(g_aCalls.back().nLength, 0u);
}

TEST_F(DispatchTest, PacketsThatAreNoMessageAreDropped) {
    EXPECT_FALSE(Receive({}));
    EXPECT_FALSE(Receive({27, 1, 2, 3, 4}));
    EXPECT_FALSE(Receive({0x86}));
    EXPECT_FALSE(Receive({27, 1, 2, 3, 4, 0x86}));
    EXPECT_TRUE(g_aCalls.empty());
}

TEST_F(DispatchTest, TwoByteIds) {
    ASSERT_TRUE(Receive({0x86, 0x2C, 9}));  // 300
    ASSERT_EQ(g_aCalls.size(), 1u);
    EXPECT_EQ(g_aCalls[0].nMessageId, 300);
    EXPECT_EQ(g_aCalls[0].nFirstByte, 9);
    // 256 is internal: it parses, and reaches nothing.
    ASSERT_TRUE(Receive({0x86, 0x00}));
    EXPECT_EQ(g_aCalls.size(), 1u);
}

TEST_F(DispatchTest, InternalIdsFromTheWireReachNothing) {
    EXPECT_TRUE(Receive({145}));
    EXPECT_TRUE(Receive({146}));
    EXPECT_TRUE(g_aCalls.empty());
}

TEST_F(DispatchTest, TransportConnectionEventsBecomeTheInternalMessages) {
    ASSERT_TRUE(Receive({19}, true));
    ASSERT_TRUE(Receive({21}, true));
    ASSERT_TRUE(Receive({22}, true));
    ASSERT_EQ(g_aCalls.size(), 3u);
    EXPECT_EQ(g_aHandlerIds[0], 146);
    EXPECT_EQ(g_aCalls[0].nMessageId, 19);
    EXPECT_EQ(g_aHandlerIds[1], 145);
    EXPECT_EQ(g_aCalls[1].nMessageId, 21);
    EXPECT_EQ(g_aHandlerIds[2], 145);
    EXPECT_EQ(g_aCalls[2].nMessageId, 22);
}

// A client's own message whose id read 19, 21 or 22 behind a time stamp was
// taken for a connection event, so a client could open or end connection
// bookkeeping at will. (Unstamped, the transport never hands such a message
// on; the end-to-end peer test sends them for real.)
TEST_F(DispatchTest, StampedConnectionEventIdsAreDropped) {
    for (unsigned char id : {19, 21, 22}) {
        EXPECT_FALSE(Receive({27, 0, 0, 0, 0, id})) << int(id);
        EXPECT_FALSE(Receive({27, 0, 0, 0, 0, id}, true)) << int(id);
    }
    EXPECT_TRUE(g_aCalls.empty());
}

TEST_F(DispatchTest, IdsWithoutAHandlerReachNothing) {
    EXPECT_TRUE(Receive({162}));
    EXPECT_TRUE(Receive({200}));
    EXPECT_TRUE(Receive({40}));
    EXPECT_TRUE(g_aCalls.empty());
}

TEST(NetworkHandlerTest, RegisterHandlerTakesIds145To344) {
    CNetwork network;
    EXPECT_TRUE(network.RegisterHandler(145, Record<145>));
    EXPECT_TRUE(network.RegisterHandler(344, Record<145>));
    EXPECT_FALSE(network.RegisterHandler(345, Record<145>));
    EXPECT_FALSE(network.RegisterHandler(144, Record<145>));
    EXPECT_FALSE(network.RegisterHandler(-1, Record<145>));
}

TEST(NetworkHandlerTest, CallHandlerOutsideTheTableDoesNothing) {
    g_aCalls.clear();
    CNetwork network;
    network.CallHandler(400, 0, 400, nullptr, 0);
    network.CallHandler(-5, 0, 0, nullptr, 0);
    network.CallHandler(150, 0, 150, nullptr, 0);  // no handler
    EXPECT_TRUE(g_aCalls.empty());
}

TEST(NetworkHandlerTest, OperationsBeforeTheStartDoNothing) {
    CNetwork network;
    EXPECT_EQ(network.GetPlayerIP(0), 0u);
    EXPECT_EQ(network.GetPlayerPing(0), -1);
    EXPECT_EQ(network.GetMaxIncomingConnections(), 0);
    EXPECT_FALSE(network.IsBanned("1.2.3.4"));
    network.KickPlayer(0, false);
    network.BroadcastRaw("x", 1, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0);
    network.Process();
}

TEST(MessageCatalogueTest, ClientRowsCoverIds145To187And256) {
    EXPECT_EQ(GetClientMessageCount(), 44);
    for (int id = 145; id <= 187; id++) {
        EXPECT_NE(FindClientMessage(id), nullptr) << id;
    }
    EXPECT_NE(FindClientMessage(256), nullptr);
    EXPECT_EQ(FindClientMessage(188), nullptr);
    EXPECT_EQ(FindClientMessage(144), nullptr);
}

TEST(MessageCatalogueTest, GuardsAndInternalIds) {
    const struct {
        int nId;
        MessageGuard guard;
        bool bInternal;
        const char* szHandler;
    } cases[] = {
        {145, GUARD_NONE, true, "HandleConnectionEnded"},
        {146, GUARD_NONE, true, "HandleConnectionOpened"},
        {152, GUARD_CONNECTED, false, "HandlePlayerJoinRequest"},
        {161, GUARD_JOINED, false, "HandleChatMessage"},
        {184, GUARD_JOINED, false, "HandleFileRequest"},
        {185, GUARD_NONE, false, "HandleClientStatReport"},
        {256, GUARD_NONE, true, "HandleFilePushesComplete"},
    };
    for (const auto& c : cases) {
        const ClientMessageInfo* pInfo = FindClientMessage(c.nId);
        ASSERT_NE(pInfo, nullptr) << c.nId;
        EXPECT_EQ(pInfo->guard, c.guard) << c.nId;
        EXPECT_EQ(pInfo->bInternal, c.bInternal) << c.nId;
        EXPECT_STREQ(pInfo->szHandlerName, c.szHandler) << c.nId;
    }
}

TEST(MessageCatalogueTest, ServerReliabilities) {
    EXPECT_EQ(GetServerMessageCount(), 117);
    const struct {
        int nId;
        RakNet::PacketReliability reliability;
        RakNet::PacketPriority priority;
    } cases[] = {
        {147, RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
        {151, RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
        {197, RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
        {152, RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
        {154, RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
        {175, RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
        {219, RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
        {255, RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
        {256, RakNet::RELIABLE_ORDERED, RakNet::LOW_PRIORITY},
        {268, RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetServerMessageReliability(c.nId), c.reliability) << c.nId;
        EXPECT_EQ(GetServerMessagePriority(c.nId), c.priority) << c.nId;
    }
    for (int id : {237, 257, 258, 259, 264}) {
        EXPECT_EQ(FindServerMessage(id), nullptr) << id;
    }
    // Exactly the sync relays and the far positions may be lost.
    int nUnreliable = 0;
    for (int i = 0; i < GetServerMessageCount(); i++) {
        if (GetServerMessage(i)->reliability == RakNet::UNRELIABLE) {
            nUnreliable++;
        }
    }
    EXPECT_EQ(nUnreliable, 6);
}

TEST(MessageCatalogueTest, RegistersOnlyRowsWithAHandler) {
    CNetwork network;
    int nWithHandler = 0;
    for (int i = 0; i < GetClientMessageCount(); i++) {
        if (GetClientMessage(i)->pHandler) {
            nWithHandler++;
        }
    }
    EXPECT_EQ(RegisterPacketHandlers(&network), nWithHandler);
    EXPECT_EQ(RegisterPacketHandlers(nullptr), 0);
}

}  // namespace

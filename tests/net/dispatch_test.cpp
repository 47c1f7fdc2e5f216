// From received bytes to handler calls: ids, time stamps and two-byte ids,
// the connection events, and what the dispatch lets through for each id and
// each join state of the sender's slot, on a real server object.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "server/net/message_catalogue.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/players/player_pool.h"
#include "tests/core/new_server.h"
#include "tests/core/server_fixture.h"
#include "tests/net/send_recorder.h"
#include "transport/rak_net_types.h"

namespace {

struct Call {
    int nHandlerId;
    int nPlayerIndex;
    int nMessageId;
    unsigned int nLength;
    int nFirstByte;  // -1 for an empty payload
};

std::vector<Call> g_aCalls;

template <int HandlerId>
void Record(CNetwork&, int playerIndex, int messageId, RakNet::BitStream& payload) {
    unsigned int length = payload.GetNumberOfBytesUsed();
    g_aCalls.push_back(
        {HandlerId, playerIndex, messageId, length, length > 0 ? payload.GetData()[0] : -1});
}

bool PassEveryGuard(CNetwork&, int, MessageGuard) {
    return true;
}

// The framing tests: a network object of its own whose guards let all
// through, so that only the parsing decides.
class ParseTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_aCalls.clear();
        m_Network.SetGuard(m_Network, PassEveryGuard);
        m_Network.RegisterHandler(ClientMessage::ConnectionEnded, m_Network, Record<145>);
        m_Network.RegisterHandler(ClientMessage::ConnectionOpened, m_Network, Record<146>);
        m_Network.RegisterHandler(ClientMessage::ChatMessage, m_Network, Record<161>);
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

TEST_F(ParseTest, OneByteIdReachesItsHandlerWithAnEmptyPayload) {
    ASSERT_TRUE(Receive({161}));
    ASSERT_EQ(g_aCalls.size(), 1u);
    EXPECT_EQ(g_aCalls[0].nHandlerId, 161);
    EXPECT_EQ(g_aCalls[0].nPlayerIndex, 7);
    EXPECT_EQ(g_aCalls[0].nMessageId, 161);
    EXPECT_EQ(g_aCalls[0].nLength, 0u);
}

TEST_F(ParseTest, TimeStampIsSkipped) {
    ASSERT_TRUE(Receive({27, 1, 2, 3, 4, 161, 0x55}));
    ASSERT_EQ(g_aCalls.size(), 1u);
    EXPECT_EQ(g_aCalls[0].nMessageId, 161);
    EXPECT_EQ(g_aCalls[0].nLength, 1u);
    EXPECT_EQ(g_aCalls[0].nFirstByte, 0x55);

    ASSERT_TRUE(Receive({27, 1, 2, 3, 4, 161}));
    EXPECT_EQ(g_aCalls.back().nLength, 0u);
}

TEST_F(ParseTest, PacketsThatAreNoMessageAreDropped) {
    EXPECT_FALSE(Receive({}));
    EXPECT_FALSE(Receive({27, 1, 2, 3, 4}));
    EXPECT_FALSE(Receive({0x86}));
    EXPECT_FALSE(Receive({27, 1, 2, 3, 4, 0x86}));
    EXPECT_TRUE(g_aCalls.empty());
}

TEST(ParsePacketTest, TwoByteIds) {
    std::vector<unsigned char> bytes = {0x86, 0x2C, 9};
    RakNet::Packet packet;
    packet.data = bytes.data();
    packet.length = static_cast<unsigned int>(bytes.size());
    int id = -1;
    const unsigned char* payload = nullptr;
    unsigned int length = 0;
    ASSERT_TRUE(CNetwork::ParsePacket(&packet, &id, &payload, &length));
    EXPECT_EQ(id, 300);
    ASSERT_EQ(length, 1u);
    EXPECT_EQ(payload[0], 9);
}

TEST_F(ParseTest, TransportConnectionEventsBecomeTheInternalMessages) {
    ASSERT_TRUE(Receive({19}, true));
    ASSERT_TRUE(Receive({21}, true));
    ASSERT_TRUE(Receive({22}, true));
    ASSERT_EQ(g_aCalls.size(), 3u);
    EXPECT_EQ(g_aCalls[0].nHandlerId, 146);
    EXPECT_EQ(g_aCalls[0].nMessageId, 19);
    EXPECT_EQ(g_aCalls[1].nHandlerId, 145);
    EXPECT_EQ(g_aCalls[1].nMessageId, 21);
    EXPECT_EQ(g_aCalls[2].nHandlerId, 145);
    EXPECT_EQ(g_aCalls[2].nMessageId, 22);
}

// A client's own message whose id read 19, 21 or 22 behind a time stamp was
// taken for a connection event, so a client could open or end connection
// bookkeeping at will. (Unstamped, the transport never hands such a message
// on; the end-to-end peer test sends them for real.)
TEST_F(ParseTest, StampedConnectionEventIdsAreDropped) {
    for (unsigned char id : {19, 21, 22}) {
        EXPECT_FALSE(Receive({27, 0, 0, 0, 0, id})) << int(id);
        EXPECT_FALSE(Receive({27, 0, 0, 0, 0, id}, true)) << int(id);
    }
    EXPECT_TRUE(g_aCalls.empty());
}

TEST(NetworkHandlerTest, RegisterHandlerTakesOnlyIdsWithARow) {
    CNetwork network;
    for (int id : {145, 152, 185, 187, 256}) {
        EXPECT_TRUE(network.RegisterHandler(static_cast<ClientMessage>(id), network, Record<145>))
            << id;
    }
    for (int id : {-1, 19, 144, 188, 255, 257, 300, 344, 345}) {
        EXPECT_FALSE(network.RegisterHandler(static_cast<ClientMessage>(id), network, Record<145>))
            << id;
    }
}

TEST(NetworkHandlerTest, CallHandlerOutsideTheTableDoesNothing) {
    g_aCalls.clear();
    CNetwork network;
    network.CallHandler(static_cast<ClientMessage>(400), 0, 400, nullptr, 0);
    network.CallHandler(static_cast<ClientMessage>(-5), 0, 0, nullptr, 0);
    network.CallHandler(ClientMessage::PassengerSync, 0, 150, nullptr, 0);  // no handler
    EXPECT_TRUE(g_aCalls.empty());
}

TEST(NetworkHandlerTest, OperationsBeforeTheStartDoNothing) {
    CNetwork network;
    EXPECT_EQ(network.GetPlayerIP(0), 0u);
    EXPECT_EQ(network.GetPlayerPing(0), -1);
    EXPECT_EQ(network.GetMaxIncomingConnections(), 0);
    EXPECT_FALSE(network.IsBanned("1.2.3.4"));
    network.KickPlayer(0, false);
    COutgoingMessage message(ServerMessage::ClientMessage);
    network.SendToAll(message);
    network.Process();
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

// What the dispatch does with one message.
enum Outcome {
    HANDLED,  // its handler ran (the connection events: theirs)
    KICKED,   // dropped, the slot closed silently, the guard's line logged
    DROPPED,  // dropped without a line; the slot keeps its state
};

struct DispatchCase {
    int nId;
    int nSlot;
    uint8_t state;  // the sender slot's join state before the message
    Outcome outcome;
    int nHandlerId;    // HANDLED: whose handler ran
    std::string line;  // KICKED: the guard's line
};

// Who may send a client message: the guard column of the client catalogue.
enum Sender {
    JOINED,    // guard 2
    AWAITING,  // guard 1: only a connection that has not joined yet
    ANYONE,    // no guard
    INTERNAL,  // raised by the server itself, never taken from the wire
};

// Every row of the client catalogue, written out here rather than read
// from it.
const struct {
    int nId;
    Sender sender;
} kClientRows[] = {
    {145, INTERNAL}, {146, INTERNAL}, {147, JOINED}, {148, JOINED}, {149, JOINED}, {150, JOINED},
    {151, JOINED},   {152, AWAITING}, {153, JOINED}, {154, JOINED}, {155, JOINED}, {156, JOINED},
    {157, JOINED},   {158, JOINED},   {159, JOINED}, {160, JOINED}, {161, JOINED}, {162, JOINED},
    {163, JOINED},   {164, JOINED},   {165, JOINED}, {166, JOINED}, {167, JOINED}, {168, JOINED},
    {169, JOINED},   {170, JOINED},   {171, JOINED}, {172, JOINED}, {173, JOINED}, {174, JOINED},
    {175, JOINED},   {176, JOINED},   {177, JOINED}, {178, JOINED}, {179, JOINED}, {180, JOINED},
    {181, JOINED},   {182, JOINED},   {183, JOINED}, {184, JOINED}, {185, ANYONE}, {186, JOINED},
    {187, JOINED},   {256, INTERNAL},
};

// The catalogue holds exactly these rows: 145 to 187 and 256.
TEST(MessageCatalogueTest, ClientRowsCoverIds145To187And256) {
    EXPECT_EQ(GetClientMessageCount(), static_cast<int>(std::size(kClientRows)));
    for (const auto& row : kClientRows) {
        EXPECT_NE(FindClientMessage(row.nId), nullptr) << row.nId;
    }
    EXPECT_EQ(FindClientMessage(188), nullptr);
    EXPECT_EQ(FindClientMessage(144), nullptr);
}

// The guards' rule for each sender: slot 3 in join state 0, 1 and 2, and a
// sender without a slot (-1), whose join state reads 0. A line's %d is the
// slot.
struct Verdict {
    Outcome outcome;
    const char* szLine;
};
const Verdict kPass = {HANDLED, nullptr};
const Verdict kSilent = {DROPPED, nullptr};
const Verdict kNoRecord = {KICKED, "Kicking player ID %d, no record of such connection ID exists."};
const Verdict kNotJoined = {
    KICKED, "Kicking player ID %d, tried to send a non-join packet when not yet joined."};
const Verdict kJoinNoRecord = {
    KICKED,
    "Kicking player ID %d, no record of such connection ID exists (when processing join packet)."};
const Verdict kJoinAgain = {KICKED,
                            "Kicking player ID %d, tried to send join packet when already joined."};

struct SenderCondition {
    int nSlot;
    uint8_t state;
};
const SenderCondition kConditions[] = {
    {3, JOIN_STATE_NONE}, {3, JOIN_STATE_CONNECTED}, {3, JOIN_STATE_JOINED}, {-1, JOIN_STATE_NONE}};

// [sender][condition], the conditions in the order above.
const Verdict kVerdicts[4][4] = {
    /* JOINED   */ {kNoRecord, kNotJoined, kPass, kNoRecord},
    /* AWAITING */ {kJoinNoRecord, kPass, kJoinAgain, kJoinNoRecord},
    /* ANYONE   */ {kPass, kPass, kPass, kPass},
    /* INTERNAL */ {kSilent, kSilent, kSilent, kSilent},
};

std::string LineOf(const char* format, int slot) {
    if (format == nullptr) {
        return "";
    }
    char line[160];
    snprintf(line, sizeof(line), format, slot);
    return line;
}

// Every catalogue row from every kind of sender, then the ids that are no
// catalogue row.
std::vector<DispatchCase> DispatchCases() {
    std::vector<DispatchCase> cases;
    for (const auto& row : kClientRows) {
        for (int i = 0; i < 4; i++) {
            const SenderCondition& sender = kConditions[i];
            const Verdict& verdict = kVerdicts[row.sender][i];
            cases.push_back({row.nId, sender.nSlot, sender.state, verdict.outcome, row.nId,
                             LineOf(verdict.szLine, sender.nSlot)});
        }
    }
    const DispatchCase others[] = {
        // The transport's connection events reach the connection handlers.
        {19, 3, JOIN_STATE_NONE, HANDLED, 146, ""},
        {21, 3, JOIN_STATE_JOINED, HANDLED, 145, ""},
        {22, 3, JOIN_STATE_CONNECTED, HANDLED, 145, ""},
        // Ids without a row, the transport's own among them.
        {40, 3, JOIN_STATE_JOINED, DROPPED, 0, ""},
        {144, 3, JOIN_STATE_CONNECTED, DROPPED, 0, ""},
        {188, 3, JOIN_STATE_JOINED, DROPPED, 0, ""},
        {255, 3, JOIN_STATE_NONE, DROPPED, 0, ""},
        {300, 3, JOIN_STATE_CONNECTED, DROPPED, 0, ""},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    return cases;
}

class ServerDispatchTest : public ::testing::TestWithParam<DispatchCase> {
protected:
    void SetUp() override {
        g_aCalls.clear();
        ASSERT_NE(m_Fixture.Construct({}), nullptr);
    }

    // Every row's handler records, so that the case sees only what the
    // dispatch decided; the guards stay the server's own.
    // (Each records the slot it was given: the dispatch looks no player up
    // for these.)
    void RecordEveryHandler() {
        for (int i = 0; i < GetClientMessageCount(); i++) {
            g_pTestServer->GetNetwork()->RegisterHandler(
                static_cast<ClientMessage>(GetClientMessage(i)->nId), m_Fixture, RecordById);
        }
    }
    static void RecordById(ServerFixture&, int playerIndex, int messageId, RakNet::BitStream&) {
        int handlerId = messageId == RakNet::ID_NEW_INCOMING_CONNECTION ? 146
                        : messageId < 145                               ? 145
                                                                        : messageId;
        g_aCalls.push_back({handlerId, playerIndex, messageId, 0, -1});
    }

    ServerFixture m_Fixture;
};

TEST_P(ServerDispatchTest, GuardsAndInternalIds) {
    const DispatchCase& c = GetParam();
    RecordEveryHandler();
    g_pTestServer->SetJoinState(c.nSlot, c.state);
    m_Fixture.ClearLog();
    const unsigned char payload[] = {1, 2, 3};
    g_pTestServer->GetNetwork()->Dispatch(c.nSlot, c.nId, payload, sizeof(payload));

    std::string log = m_Fixture.LogText();
    switch (c.outcome) {
        case HANDLED:
            ASSERT_EQ(g_aCalls.size(), 1u);
            EXPECT_EQ(g_aCalls[0].nHandlerId, c.nHandlerId);
            EXPECT_EQ(g_aCalls[0].nMessageId, c.nId);
            EXPECT_EQ(g_aCalls[0].nPlayerIndex, c.nSlot);
            EXPECT_EQ(log, "");
            break;
        case KICKED:
            EXPECT_TRUE(g_aCalls.empty());
            EXPECT_EQ(log, c.line + "\n");
            EXPECT_EQ(g_pTestServer->GetJoinState(c.nSlot), JOIN_STATE_NONE);
            break;
        case DROPPED:
            EXPECT_TRUE(g_aCalls.empty());
            EXPECT_EQ(log, "");
            EXPECT_EQ(g_pTestServer->GetJoinState(c.nSlot), c.state);
            break;
    }
}

std::string CaseName(const testing::TestParamInfo<DispatchCase>& info) {
    const char* states[] = {"None", "Connected", "Joined"};
    std::string slot = info.param.nSlot < 0 ? "NoSlot" : "";
    return "Id" + std::to_string(info.param.nId) + slot + states[info.param.state];
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfId, ServerDispatchTest, testing::ValuesIn(DispatchCases()),
                         CaseName);

// A short payload is no reason to drop: the join handler reads the missing
// fields as zero and refuses the request for its version (code 2).
TEST(ServerDispatch, EmptyJoinRequestGetsItsRefusalCode) {
    ServerFixture fixture;
    ASSERT_NE(fixture.Construct({}), nullptr);
    SendRecorder recorder(g_pTestServer->GetNetwork());
    g_pTestServer->SetJoinState(3, JOIN_STATE_CONNECTED);
    g_pTestServer->GetNetwork()->Dispatch(3, ClientMessageId(ClientMessage::PlayerJoinRequest),
                                          nullptr, 0);
    std::vector<RecordedSend> refusals = recorder.Of(175);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].nPlayerIndex, 3);
    EXPECT_EQ(refusals[0].bytes, std::vector<uint8_t>({175, 2}));
}

// What a handler that takes the sender's player was given.
struct SenderCall {
    CPlayer* pSender;
    uint16_t nFirst;
    uint8_t nSecond;
};

// A server whose chat handler takes the player and reads a u16 and a u8.
class SenderDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_aCalls.clear();
        ASSERT_NE(m_Fixture.Construct({}), nullptr);
        g_pTestServer->GetNetwork()->RegisterHandler(ClientMessage::ChatMessage, m_Fixture,
                                                     RecordSender);
    }
    static void RecordSender(ServerFixture&, CPlayer& sender, RakNet::BitStream& payload) {
        SenderCall call = {&sender, 0, 0};
        payload.Read(call.nFirst);
        payload.Read(call.nSecond);
        s_aCalls.push_back(call);
    }
    void SendChat(int slot, std::vector<unsigned char> payload) {
        g_pTestServer->GetNetwork()->Dispatch(slot, ClientMessageId(ClientMessage::ChatMessage),
                                              payload.data(),
                                              static_cast<unsigned int>(payload.size()));
    }

    static std::vector<SenderCall> s_aCalls;
    ServerFixture m_Fixture;
};

std::vector<SenderCall> SenderDispatchTest::s_aCalls;

// The dispatch finds the player once and hands the handler a reader over
// the payload, whose missing last field reads as zero.
TEST_F(SenderDispatchTest, HandlerGetsThePlayerOfTheSendersSlot) {
    char name[] = "Sender";
    ASSERT_TRUE(g_pTestServer->GetPlayerPool()->New(3, name, "id-one", "id-two"));
    g_pTestServer->SetJoinState(3, JOIN_STATE_JOINED);
    SendChat(3, {0x12, 0x34});
    ASSERT_EQ(s_aCalls.size(), 1u);
    EXPECT_EQ(s_aCalls[0].pSender, g_pTestServer->GetPlayerPool()->Get(3));
    EXPECT_EQ(s_aCalls[0].nFirst, 0x1234);
    EXPECT_EQ(s_aCalls[0].nSecond, 0);
}

// A joined slot without a player has no sender for such a handler: the
// message is dropped without a line, and the slot keeps its state.
TEST_F(SenderDispatchTest, JoinedSlotWithoutAPlayerReachesNoHandler) {
    g_pTestServer->SetJoinState(3, JOIN_STATE_JOINED);
    m_Fixture.ClearLog();
    SendChat(3, {0x12, 0x34, 0x56});
    g_pTestServer->GetNetwork()->CallHandler(
        ClientMessage::ChatMessage, 3, ClientMessageId(ClientMessage::ChatMessage), nullptr, 0);
    EXPECT_TRUE(s_aCalls.empty());
    EXPECT_EQ(m_Fixture.LogText(), "");
    EXPECT_EQ(g_pTestServer->GetJoinState(3), JOIN_STATE_JOINED);
}

}  // namespace

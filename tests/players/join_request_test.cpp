// The join handlers on a real server object, called as the network's
// dispatch calls them: the guards by join state and the bound on their
// lines, the parsing of the join request at its edges, the plugins' say,
// and the connection messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/line_limiter.h"
#include "server/core/join_handlers.h"
#include "server/net/network.h"
#include "tests/bot/bot.h"
#include "tests/bot/text_count.h"
#include "tests/core/new_server.h"
#include "tests/players/player_server.h"
#include "tests/players/sync_fixture.h"

namespace {

const int kSlot = 5;
constexpr int kJoinRequest = ClientMessageId(ClientMessage::PlayerJoinRequest);

// The connection event as the transport reports it.
void OpenConnection(int slot) {
    g_pTestServer->GetNetwork()->CallHandler(ClientMessage::ConnectionOpened, slot,
                                             RakNet::ID_NEW_INCOMING_CONNECTION, nullptr, 0);
}

class JoinRequestTest : public testing::Test {
protected:
    void Join(const Bytes& payload) {
        g_pTestServer->SetJoinState(kSlot, JOIN_STATE_CONNECTED);
        DeliverToHandler(ClientMessage::PlayerJoinRequest, kSlot, payload);
    }
    bool Logged(const std::string& line) { return m_Server.Log().find(line) != std::string::npos; }

    // The test framework builds a new fixture for each test, so pool, join states and log do not
    // carry over.
    PlayerServer m_Server;
};

// The unique ids were kept in 41-byte buffers while the request reads up
// to 41 characters, so the 41st character of a long id was lost.
TEST_F(JoinRequestTest, LongestUniqueIdsAreKeptWhole) {
    JoinOptions options;
    options.uniqueId1 = std::string(41, 'x');
    options.uniqueId2 = std::string(40, 'y') + "Z";
    Join(Bot::MakeJoinPayload("Longid", options));
    CPlayer* player = m_Server.Pool()->Get(kSlot);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(std::string(player->GetUniqueId1()), options.uniqueId1);
    EXPECT_EQ(std::string(player->GetUniqueId2()), options.uniqueId2);
    EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_JOINED);
}

TEST_F(JoinRequestTest, OverlongUniqueIdIsTakenAs41AndTheRestIsTheNextField) {
    JoinOptions options;
    // The id is 44 characters long: the reader takes the 41 'a's and leaves "bcd" in the stream.
    // 'b' is 0x62, binary 01100010, so the presence bit read next is 0 and the second id counts as
    // missing.
    options.uniqueId1 = std::string(41, 'a') + "bcd";
    Join(Bot::MakeJoinPayload("Cutter", options));
    // After 41 bytes the next field is the second id's bit: the top bit of
    // 'b', which is 0.
    EXPECT_TRUE(Logged("Kicking connecting player at ID 5, no unique id (v2)."));
    EXPECT_EQ(m_Server.Pool()->Get(kSlot), nullptr);
}

TEST_F(JoinRequestTest, TextRunningPastThePayloadReadsAsEmpty) {
    JoinOptions options;
    options.uniqueId2 = std::string(30, 'q');
    Bytes payload = Bot::MakeJoinPayload("Cutshort", options);
    payload.resize(payload.size() - 20);  // the second id's bytes end early
    Join(payload);
    EXPECT_TRUE(Logged("Kicking connecting player at ID 5, no unique id (v2)."));
    EXPECT_EQ(m_Server.Pool()->Get(kSlot), nullptr);
    EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_NONE);
}

TEST_F(JoinRequestTest, PasswordRunningPastThePayloadLeavesNoFieldsAfterIt) {
    JoinOptions options;
    options.password = "secret-password";
    Bytes payload = Bot::MakeJoinPayload("Shortpass", options);
    // Keep the name, the password's length and five of its bytes.
    size_t passwordStart = 4 + 4 + 1 + std::strlen("Shortpass");
    payload.resize(passwordStart + 1 + 5);
    Join(payload);
    // The complaint is about the first id, not the password: after the failed read nothing is left
    // for the fields behind it.
    EXPECT_TRUE(Logged("Kicking connecting player at ID 5, no unique id (v1)."));
}

TEST_F(JoinRequestTest, PluginsSeeCleanedNamePasswordAndAddress) {
    std::string seen;
    g_HookHandler = [&seen](const HookCall& call) {
        if (call.event == kEventIncomingConnection) {
            // The texts are copied into a string while the event runs, because the pointers are
            // only good for the length of the call.
            seen = std::string(reinterpret_cast<const char*>(call.a)) + "|" +
                   reinterpret_cast<const char*>(call.b) + "|" +
                   reinterpret_cast<const char*>(call.c);
            // Answering 0 refuses the connection, which must happen before any player exists: no
            // connect event may follow.
            return 0;
        }
        return 1;
    };
    JoinOptions options;
    options.password = "pw";
    Join(Bot::MakeJoinPayload("Door man", options));
    // The slot has no connection, so its address is all zeros.
    EXPECT_EQ(seen, "Door_man|pw|0.0.0.0");
    EXPECT_TRUE(Logged("Kicking connecting player at ID 5, user 'Door_man' login failed."));
    EXPECT_EQ(m_Server.Pool()->Get(kSlot), nullptr);
    EXPECT_TRUE(CallsOf(kEventConnect).empty());
}

TEST_F(JoinRequestTest, PlayerDeletedDuringItsConnectEventIsAnUnknownError) {
    g_HookHandler = [this](const HookCall& call) {
        if (call.event == kEventConnect) {
            m_Server.Pool()->Delete(static_cast<int32_t>(call.a), DISCONNECT_KICKED);
        }
        return 1;
    };
    Join(Bot::MakeJoinPayload("Shortlived", JoinOptions()));
    EXPECT_TRUE(Logged("Kicking connecting player at ID 5, unknown error."));
    EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_NONE);
    EXPECT_EQ(m_Server.Pool()->GetCount(), 0u);
}

// One guard call: joinGuard picks the guard for join packets or the one for all others, drops is
// the expected answer (true means the packet is not to be handled), and line is the log text, null
// when the packet passes.
struct GuardCase {
    bool joinGuard;
    uint8_t state;
    bool drops;
    const char* line;
};

TEST_F(JoinRequestTest, GuardsByJoinState) {
    const GuardCase cases[] = {
        {true, JOIN_STATE_CONNECTED, false, nullptr},
        {true, JOIN_STATE_NONE, true,
         "Kicking player ID 5, no record of such connection ID exists (when processing join "
         "packet)."},
        {true, JOIN_STATE_JOINED, true,
         "Kicking player ID 5, tried to send join packet when already joined."},
        {false, JOIN_STATE_JOINED, false, nullptr},
        {false, JOIN_STATE_NONE, true,
         "Kicking player ID 5, no record of such connection ID exists."},
        {false, JOIN_STATE_CONNECTED, true,
         "Kicking player ID 5, tried to send a non-join packet when not yet joined."},
    };
    for (const GuardCase& c : cases) {
        g_pTestServer->SetJoinState(kSlot, c.state);
        bool drops = !(c.joinGuard ? PassesJoinRequestGuard(*g_pTestServer, kSlot)
                                   : PassesJoinedGuard(*g_pTestServer, kSlot));
        EXPECT_EQ(drops, c.drops);
        if (c.line != nullptr) {
            EXPECT_TRUE(Logged(c.line)) << c.line;
            EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_NONE);
        }
    }
    EXPECT_FALSE(PassesJoinedGuard(*g_pTestServer, -1));
    EXPECT_TRUE(Logged("Kicking player ID -1, no record of such connection ID exists."));
}

TEST_F(JoinRequestTest, SecondJoinRequestRemovesThePlayerAsKicked) {
    Bytes payload = Bot::MakeJoinPayload("Guarded", JoinOptions());
    Join(payload);
    ASSERT_NE(m_Server.Pool()->Get(kSlot), nullptr);
    g_pTestServer->GetNetwork()->Dispatch(kSlot, kJoinRequest, payload.data(),
                                          static_cast<unsigned int>(payload.size()));
    EXPECT_EQ(m_Server.Pool()->Get(kSlot), nullptr);
    std::vector<HookCall> left = CallsOf(kEventDisconnect);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].b, DISCONNECT_KICKED);
    EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_NONE);
}

TEST_F(JoinRequestTest, ConnectionMessagesSetTheStateAndTheLeaveReason) {
    OpenConnection(kSlot);
    EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_CONNECTED);
    EXPECT_EQ(g_pTestServer->GetJoinDeadline(kSlot), g_pTestServer->GetTickTime() + 2500);
    OpenConnection(150);

    struct EndCase {
        int messageId;
        intptr_t reason;
    };
    for (EndCase c : {EndCase{22, DISCONNECT_TIMEOUT}, EndCase{21, DISCONNECT_QUIT}}) {
        g_HookCalls.clear();
        Join(Bot::MakeJoinPayload("Ender", JoinOptions()));
        ASSERT_NE(m_Server.Pool()->Get(kSlot), nullptr);
        g_pTestServer->GetNetwork()->CallHandler(ClientMessage::ConnectionEnded, kSlot, c.messageId,
                                                 nullptr, 0);
        std::vector<HookCall> left = CallsOf(kEventDisconnect);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].b, c.reason);
        EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_NONE);
        EXPECT_EQ(g_pTestServer->GetJoinDeadline(kSlot), 0u);
    }
}

TEST_F(JoinRequestTest, QuitRemovesThePlayerWithTheClientsReason) {
    Join(Bot::MakeJoinPayload("Leaver", JoinOptions()));
    ASSERT_NE(m_Server.Pool()->Get(kSlot), nullptr);
    DeliverToHandler(ClientMessage::PlayerQuit, kSlot, Bytes{4});
    EXPECT_TRUE(Logged("Disconnecting player 'Leaver' at ID 5, sent quit packet with reason 4."));
    EXPECT_TRUE(Logged("Player 'Leaver' ID 5 disconnected (probable cheating)."));
    EXPECT_EQ(m_Server.Pool()->Get(kSlot), nullptr);
    EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_NONE);
}

TEST_F(JoinRequestTest, BanOfASlotWithoutAPlayerWritesNothing) {
    g_pTestServer->SetJoinState(kSlot, JOIN_STATE_CONNECTED);
    g_pTestServer->BanPlayer(kSlot);
    EXPECT_EQ(g_pTestServer->GetJoinState(kSlot), JOIN_STATE_NONE);
    FILE* file = fopen("zorv-svr.banlist", "r");
    EXPECT_EQ(file, nullptr);
    if (file != nullptr) {
        fclose(file);
    }
}

TEST_F(JoinRequestTest, BanOfAPlayerBansItsAddressAndRemovesItAsKicked) {
    Join(Bot::MakeJoinPayload("Banned", JoinOptions()));
    ASSERT_NE(m_Server.Pool()->Get(kSlot), nullptr);
    g_pTestServer->BanPlayer(kSlot);
    EXPECT_EQ(m_Server.Pool()->Get(kSlot), nullptr);
    EXPECT_TRUE(Logged("Player 'Banned' ID 5 disconnected (kicked)."));
}

}  // namespace

namespace {

// Any bytes a client can send as a join request: no crash, and every
// request either joins or leaves the slot without a connection state.
TEST_F(JoinRequestTest, RandomJoinRequestsNeverBreakTheHandler) {
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    Bytes valid = Bot::MakeJoinPayload("Fuzzed", JoinOptions());
    for (int round = 0; round < 3000; round++) {
        Bytes payload;
        if (round % 2 == 0) {
            // A valid request with some bytes changed and its end cut.
            payload = valid;
            for (int i = 0; i < 3; i++) {
                payload[next() % payload.size()] = next();
            }
            payload.resize(next() % (payload.size() + 1));
        } else {
            payload.resize(next() % 96);
            for (uint8_t& byte : payload) {
                byte = next();
            }
        }
        Join(payload);
        uint8_t state = g_pTestServer->GetJoinState(kSlot);
        EXPECT_TRUE(state == JOIN_STATE_NONE ||
                    (state == JOIN_STATE_JOINED && m_Server.Pool()->Get(kSlot) != nullptr));
        m_Server.Pool()->Delete(kSlot, DISCONNECT_QUIT);
    }
}

}  // namespace

namespace {

// A connection kicked in the middle of a burst keeps sending, its join
// requests among its other messages: each fails its guard, but the slot
// writes the burst, and the frame after the window one line with how many
// were left out.
TEST(JoinGuardFloodTest, AFloodFromOneSlotWritesItsBurstAndOneCount) {
    SyncFixture sync(0xFFFFF000u);  // the window spans the tick's wrap
    const int slot = 7;
    Bytes join = Bot::MakeJoinPayload("Flooder", JoinOptions());
    const size_t before = sync.Server().Log().size();
    const int kFlood = 2000;
    for (int i = 0; i < kFlood; i++) {
        g_pTestServer->GetNetwork()->Dispatch(slot, kJoinRequest, join.data(),
                                              static_cast<unsigned int>(join.size()));
        g_pTestServer->GetNetwork()->Dispatch(slot, ClientMessageId(ClientMessage::ClientFlagSet),
                                              nullptr, 0);
    }
    sync.Frame();
    std::string flood = sync.Server().Log().substr(before);
    EXPECT_EQ(CountLines(flood), CLineLimiter::kBurst) << flood;
    EXPECT_NE(flood.find("Kicking player ID 7, no record of such connection ID exists (when "
                         "processing join packet)."),
              std::string::npos)
        << flood;
    EXPECT_NE(flood.find("Kicking player ID 7, no record of such connection ID exists.\n"),
              std::string::npos)
        << flood;
    sync.Advance(CLineLimiter::kWindowMs);
    sync.Frame();
    flood = sync.Server().Log().substr(before);
    EXPECT_EQ(CountLines(flood), CLineLimiter::kBurst + 1) << flood;
    EXPECT_NE(flood.find("Left out " + std::to_string(2 * kFlood - CLineLimiter::kBurst) +
                         " more lines from player 7 in the last 10 seconds: messages refused by "
                         "their join state.\n"),
              std::string::npos)
        << flood;
}

}  // namespace

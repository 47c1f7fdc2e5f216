// Two servers side by side in one process, each with a bot of its own: what
// one server does reaches only its own players, and one server going leaves
// the other running. Without plugins, whose function table reaches a single
// running server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "server/net/server_messages.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "tests/bot/bot.h"
#include "tests/bot/temp_folder.h"
#include "tests/core/new_server.h"

namespace {

constexpr int kWelcomeId = static_cast<int>(ServerMessage::ServerWelcome);
constexpr int kChatLineId = static_cast<int>(ServerMessage::ClientMessage);
constexpr int kFrames = 400;

struct Side {
    std::unique_ptr<CServer> server;
    std::unique_ptr<Bot> bot;
};

// Runs a frame of every live server, then lets every bot read.
void Frame(const std::vector<Side*>& sides) {
    for (Side* side : sides) {
        if (side->server != nullptr) {
            side->server->Process();
        }
    }
    for (Side* side : sides) {
        side->bot->Pump(0);
    }
    usleep(5000);
}

template <class F>
bool FramesUntil(const std::vector<Side*>& sides, F done) {
    for (int i = 0; i < kFrames; i++) {
        Frame(sides);
        if (done()) {
            return true;
        }
    }
    return false;
}

// The server's name in the welcome: after the key and the four bounds.
std::string WelcomeServerName(const BotMessage& welcome) {
    PayloadReader reader(welcome.payload);
    reader.U32();
    for (int i = 0; i < 4; i++) {
        reader.F32();
    }
    return reader.Text8();
}

// The chat lines (colour, then a 32-bit length and the text) a bot got.
std::vector<std::string> ChatLines(const Bot& bot) {
    std::vector<std::string> lines;
    for (const BotMessage& message : bot.All(kChatLineId)) {
        lines.push_back(ChatLineText(message));
    }
    return lines;
}

bool Got(const Bot& bot, const std::string& line) {
    for (const std::string& got : ChatLines(bot)) {
        if (got == line) {
            return true;
        }
    }
    return false;
}

class TwoServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Open(&m_Alpha, "Alpha", "Ann");
        Open(&m_Beta, "Beta", "Bob");
        ASSERT_TRUE(FramesUntil(Both(), [&] {
            return m_Alpha.bot->Count(kWelcomeId) > 0 && m_Beta.bot->Count(kWelcomeId) > 0;
        }));
    }

    void Open(Side* side, const char* serverName, const char* playerName) {
        side->server.reset(NewServer(FreePortArgs()));
        side->server->SetServerName(serverName);
        side->bot = std::make_unique<Bot>();
        ASSERT_TRUE(side->bot->Connect(side->server->GetPort()));
        side->bot->Join(playerName);
    }

    std::vector<Side*> Both() { return {&m_Alpha, &m_Beta}; }

    TempFolder m_Folder{"two-servers", true};
    Side m_Alpha;
    Side m_Beta;
};

TEST_F(TwoServersTest, EachBotIsWelcomedByItsOwnServer) {
    EXPECT_EQ(WelcomeServerName(m_Alpha.bot->All(kWelcomeId)[0]), "Alpha");
    EXPECT_EQ(WelcomeServerName(m_Beta.bot->All(kWelcomeId)[0]), "Beta");
    // Both players took the first slot: each server keeps its own pool.
    ASSERT_NE(m_Alpha.server->GetPlayerPool()->Get(0), nullptr);
    ASSERT_NE(m_Beta.server->GetPlayerPool()->Get(0), nullptr);
    EXPECT_STREQ(m_Alpha.server->GetPlayerPool()->Get(0)->GetName(), "Ann");
    EXPECT_STREQ(m_Beta.server->GetPlayerPool()->Get(0)->GetName(), "Bob");
}

TEST_F(TwoServersTest, AChatLineAndAKickOnOneServerReachNothingOnTheOther) {
    m_Alpha.server->SendClientMessagePacket(nullptr, 0xFFFFFFFF, "for alpha");
    ASSERT_TRUE(FramesUntil(Both(), [&] { return Got(*m_Alpha.bot, "for alpha"); }));
    for (int i = 0; i < 20; i++) {
        Frame(Both());
    }
    EXPECT_FALSE(Got(*m_Beta.bot, "for alpha"));

    m_Alpha.server->KickPlayer(0, false);
    ASSERT_TRUE(FramesUntil(Both(), [&] { return m_Alpha.bot->IsClosed(); }));
    EXPECT_EQ(m_Alpha.server->GetPlayerPool()->Get(0), nullptr);
    EXPECT_NE(m_Beta.server->GetPlayerPool()->Get(0), nullptr);
    EXPECT_FALSE(m_Beta.bot->IsClosed());
}

TEST_F(TwoServersTest, DeletingOneServerLeavesTheOtherRunning) {
    m_Alpha.server.reset();
    m_Beta.server->SendClientMessagePacket(nullptr, 0xFFFFFFFF, "beta lives");
    ASSERT_TRUE(FramesUntil(Both(), [&] { return Got(*m_Beta.bot, "beta lives"); }));
    EXPECT_FALSE(m_Beta.bot->IsClosed());
    ASSERT_NE(m_Beta.server->GetPlayerPool()->Get(0), nullptr);
    EXPECT_STREQ(m_Beta.server->GetPlayerPool()->Get(0)->GetName(), "Bob");

    // A new join still goes through the server's own store, pool and
    // welcome, with nothing left of the deleted one.
    Side late;
    late.bot = std::make_unique<Bot>();
    ASSERT_TRUE(late.bot->Connect(m_Beta.server->GetPort()));
    late.bot->Join("Cid");
    ASSERT_TRUE(
        FramesUntil({&m_Alpha, &m_Beta, &late}, [&] { return late.bot->Count(kWelcomeId) > 0; }));
    EXPECT_EQ(WelcomeServerName(late.bot->All(kWelcomeId)[0]), "Beta");
    ASSERT_NE(m_Beta.server->GetPlayerPool()->Get(1), nullptr);
    EXPECT_STREQ(m_Beta.server->GetPlayerPool()->Get(1)->GetName(), "Cid");
}

}  // namespace

// A player's life against the real server binary on 127.0.0.1, with two bots
// and no plugin: each picks the default class, asks to spawn and spawns, sees
// the other streamed in, and one dies at the hands of the other; a second
// death report from the dead player changes nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/e2e/server_process.h"

namespace {

constexpr int kTimeoutMs = 5000;
constexpr int kQuietMs = 300;

// Client messages.
constexpr int kClassRequest = ClientMessageId(ClientMessage::ClassRequest);
constexpr int kSpawnRequest = ClientMessageId(ClientMessage::SpawnRequest);
constexpr int kSpawnDone = ClientMessageId(ClientMessage::SpawnDone);
constexpr int kDeathReport = ClientMessageId(ClientMessage::DeathReport);

// Server messages.
constexpr int kPlayerDied = 155;
constexpr int kStreamIn = 156;
constexpr int kSelectionReply = 177;
constexpr int kForceSpawn = 181;
constexpr int kWeapon = 191;
constexpr int kCamera = 194;
constexpr int kWelcome = 174;
constexpr int kClientMessage = 202;

class LifeServer {
public:
    LifeServer() {
        m_nPort = ServerProcess::FindFreeUdpPort();
        m_Server.Start({"-port", std::to_string(m_nPort)});
        m_bStarted = m_Server.WaitForOutput(" Port: " + std::to_string(m_nPort) + "\n", kTimeoutMs);
    }
    ~LifeServer() {
        m_Server.SendSignal(SIGINT);
        EXPECT_EQ(m_Server.WaitForExit(kTimeoutMs), 0) << m_Server.Output();
    }
    bool Started() const { return m_bStarted; }

    // The bot's key, from its welcome; 0 when the join failed.
    uint32_t Join(Bot* bot, const std::string& name) {
        if (!bot->Connect(m_nPort)) {
            return 0;
        }
        bot->Join(name);
        std::optional<BotMessage> welcome = bot->WaitFor(kWelcome, kTimeoutMs);
        return welcome ? PayloadReader(welcome->payload).U32() : 0;
    }

private:
    ServerProcess m_Server;
    int m_nPort = 0;
    bool m_bStarted = false;
};

// Class selection, then the spawn request and, once granted, the spawn.
void PickClassAndSpawn(Bot* bot) {
    bot->Send(kClassRequest, {1});
    ASSERT_TRUE(bot->WaitFor(kSelectionReply, kTimeoutMs));
    EXPECT_TRUE(bot->WaitFor(kCamera, kTimeoutMs));
    std::optional<BotMessage> weapon = bot->WaitFor(kWeapon, kTimeoutMs);
    ASSERT_TRUE(weapon);
    ASSERT_EQ(weapon->payload.size(), 8u);
    EXPECT_EQ(weapon->payload[4], 17);  // the default class's weapon
    bot->ClearMessages();
    bot->Send(kSpawnRequest);
    ASSERT_TRUE(bot->WaitFor(kForceSpawn, kTimeoutMs));
    bot->Send(kSpawnDone);
}

TEST(PlayerLifeE2eTest, TwoPlayersSpawnSeeEachOtherAndOneDies) {
    LifeServer server;
    ASSERT_TRUE(server.Started());
    Bot victimBot;
    Bot killerBot;
    uint32_t victimKey = server.Join(&victimBot, "Victim");
    uint32_t killerKey = server.Join(&killerBot, "Killer");
    ASSERT_NE(victimKey, 0u);
    ASSERT_NE(killerKey, 0u);
    PickClassAndSpawn(&victimBot);
    PickClassAndSpawn(&killerBot);
    // Both spawn at the default class's place: each streams the other in.
    std::optional<BotMessage> seenByVictim = victimBot.WaitFor(kStreamIn, kTimeoutMs);
    std::optional<BotMessage> seenByKiller = killerBot.WaitFor(kStreamIn, kTimeoutMs);
    ASSERT_TRUE(seenByVictim);
    ASSERT_TRUE(seenByKiller);
    EXPECT_EQ(PayloadReader(seenByVictim->payload).U32(), killerKey);
    EXPECT_EQ(PayloadReader(seenByKiller->payload).U32(), victimKey);

    victimBot.ClearMessages();
    killerBot.ClearMessages();
    uint8_t killerId = static_cast<uint8_t>(killerKey & 0xFF);
    victimBot.Send(kDeathReport, {3, killerId, 7});
    Bytes died;
    PutU32(&died, victimKey);
    died.push_back(3);
    died.push_back(killerId);
    died.push_back(7);
    for (Bot* bot : {&victimBot, &killerBot}) {
        std::optional<BotMessage> death = bot->WaitFor(kPlayerDied, kTimeoutMs);
        ASSERT_TRUE(death);
        EXPECT_EQ(death->payload, died);
        // The death line in chat, death messages being on.
        EXPECT_TRUE(bot->WaitFor(kClientMessage, kTimeoutMs));
    }

    // The dead player's second report is ignored.
    victimBot.ClearMessages();
    killerBot.ClearMessages();
    victimBot.Send(kDeathReport, {3, killerId, 7});
    killerBot.Collect(kQuietMs);
    EXPECT_EQ(killerBot.Count(kPlayerDied), 0);
}

}  // namespace

// One client flooding the real server binary with messages that the server
// passes on to other players, and a viewer standing beside it: the viewer
// gets a bounded share of each flood, a game's own pace passes whole, and
// the drops reach the log a bounded number of times.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/line_limiter.h"
#include "server/net/client_messages.h"
#include "tests/bot/paced_sender.h"
#include "tests/bot/seat_payloads.h"
#include "tests/e2e/script_server.h"

namespace {

constexpr int kTimeoutMs = 5000;
constexpr int kPollMs = 50;
// What may still be on its way once the sender stops.
constexpr int kDrainMs = 400;

// Client messages.
constexpr int kChat = ClientMessageId(ClientMessage::ChatMessage);
constexpr int kClassRequest = ClientMessageId(ClientMessage::ClassRequest);
constexpr int kSpawnRequest = ClientMessageId(ClientMessage::SpawnRequest);
constexpr int kSpawnDone = ClientMessageId(ClientMessage::SpawnDone);
constexpr int kRelayA = ClientMessageId(ClientMessage::PlayerRelayA);
constexpr int kEnterRequest = ClientMessageId(ClientMessage::EnterVehicleRequest);
constexpr int kEnterAbort = ClientMessageId(ClientMessage::EnterVehicleAbort);

// Server messages.
constexpr int kEnterNotice = 162;
constexpr int kRelayAOut = 168;
constexpr int kChatRelay = 204;
constexpr int kPlayerStreamIn = 156;
constexpr int kSelectionReply = 177;
constexpr int kForceSpawn = 181;

// Where the default class spawns everybody.
constexpr float kSpawnX = -657.786f;
constexpr float kSpawnY = 762.576f;

// A flood: what the sender repeats, how fast and how long, and what the
// viewer is sent for each round of it.
struct Flood {
    const char* name;
    std::vector<BotMessage> messages;
    int perSecond;
    int periodMs;
    int relayed;
};

// The rounds that went out whole or in part.
int Rounds(const Flood& flood, int sent) {
    int size = static_cast<int>(flood.messages.size());
    return (sent + size - 1) / size;
}

class RelayFloodTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Server.Start());
        ASSERT_TRUE(JoinAndSpawn(&m_Sender, "Flooder", 0));
        ASSERT_TRUE(JoinAndSpawn(&m_Viewer, "Viewer", 1));
        // Both stand at the spawn place: each streams the other in.
        ASSERT_TRUE(m_Viewer.WaitFor(kPlayerStreamIn, kTimeoutMs));
        char command[128];
        snprintf(command, sizeof(command), "CreateVehicle 130 1 %g %g 11.6 0 1 2",
                 static_cast<double>(kSpawnX + 3.0f), static_cast<double>(kSpawnY));
        m_nCar = std::stoi(m_Server.Run(command));
        ASSERT_GT(m_nCar, 0);
        ASSERT_TRUE(WaitUntil("IsVehicleStreamedForPlayer " + std::to_string(m_nCar) + " 0", "1"));
    }

    bool JoinAndSpawn(Bot* bot, const std::string& name, int id) {
        if (!bot->Connect(m_Server.Port())) {
            return false;
        }
        bot->Join(name);
        if (!m_Server.WaitForLine("event 4 " + std::to_string(id))) {
            return false;
        }
        bot->Send(kClassRequest, {1});
        if (!bot->WaitFor(kSelectionReply, kTimeoutMs)) {
            return false;
        }
        bot->Send(kSpawnRequest);
        if (!bot->WaitFor(kForceSpawn, kTimeoutMs)) {
            return false;
        }
        bot->Send(kSpawnDone);
        return WaitUntil("IsPlayerSpawned " + std::to_string(id), "1");
    }

    bool WaitUntil(const std::string& command, const std::string& result) {
        for (int waited = 0; waited < kTimeoutMs; waited += kPollMs) {
            if (m_Server.Run(command) == result) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return false;
    }

    // Runs the flood; answers how many it sent and how many of its relay
    // the viewer received.
    std::pair<int, int> Run(const Flood& flood) {
        m_Viewer.Pump(0);
        m_Viewer.ClearMessages();
        int sent = SendPaced(&m_Sender, flood.messages, flood.perSecond, flood.periodMs,
                             [this] { m_Viewer.Pump(0); });
        m_Viewer.Collect(kDrainMs);
        return {sent, m_Viewer.Count(flood.relayed)};
    }

    Bytes EnterCar() const { return EnterRequestPayload(static_cast<uint16_t>(m_nCar), 15, 1, 18); }

    ScriptServer m_Server;
    Bot m_Sender;
    Bot m_Viewer;
    int m_nCar = 0;
};

TEST_F(RelayFloodTest, AGamesPacePassesWholeAndAFloodOnlyItsBudget) {
    const Bytes chat = Text16("over and over");
    // A game's own pace first: every message reaches the viewer.
    const Flood paced[] = {
        {"byte relay at the sync rate", {{kRelayA, {1, 2}}}, 33, 1000, kRelayAOut},
        {"chat", {{kChat, chat}}, 4, 1000, kChatRelay},
        {"entry", {{kEnterRequest, EnterCar()}, {kEnterAbort, {}}}, 4, 1000, kEnterNotice},
    };
    for (const Flood& flood : paced) {
        SCOPED_TRACE(flood.name);
        std::pair<int, int> counts = Run(flood);
        // An entry is a request and its abort; each request is told.
        EXPECT_EQ(Rounds(flood, counts.first), counts.second);
    }
    const Flood floods[] = {
        {"byte relay", {{kRelayA, {1, 2}}}, 10000, 3000, kRelayAOut},
        {"chat", {{kChat, chat}}, 5000, 3000, kChatRelay},
        {"entry", {{kEnterRequest, EnterCar()}, {kEnterAbort, {}}}, 2000, 3000, kEnterNotice},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        std::pair<int, int> counts = Run(flood);
        EXPECT_GT(counts.first, flood.perSecond * flood.periodMs / 1000 / 2);
        EXPECT_GT(counts.second, 0);
        EXPECT_LE(counts.second, 1000);
    }
    // The first drops are logged; past the limiter's burst, those of one
    // sender are only counted, whatever the kind.
    std::string output = m_Server.Process().Output();
    EXPECT_NE(output.find("Dropping relayed message 168 from player 0: over its budget."),
              std::string::npos);
    size_t lines = 0;
    for (size_t at = output.find("Dropping relayed message"); at != std::string::npos;
         at = output.find("Dropping relayed message", at + 1)) {
        lines++;
    }
    EXPECT_LE(lines, static_cast<size_t>(CLineLimiter::kBurst));
}

}  // namespace

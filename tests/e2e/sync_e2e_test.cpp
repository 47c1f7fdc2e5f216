// On-foot sync against the real server binary with spawned bots: one relay
// per viewer and frame, far positions, the checks of reported health and
// weapons with their kicks, and the away state. The recorder plugin writes
// the events; the hurt plugin sets the health of players named "Hurt...".
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/sync_bot.h"
#include "tests/e2e/plugin_server.h"

namespace {

constexpr int kTimeoutMs = 5000;
constexpr int kOnFootRelay = 147;
constexpr int kFarPositions = 197;
constexpr int kKickNotice = 178;
constexpr int kHealth = 179;

// The server with the recorder and the hurt plugins, started.
class SyncServer {
public:
    explicit SyncServer(const std::vector<std::string>& args = {})
        : m_Server(std::vector<std::pair<std::string, std::string>>{{"rec", ZORV_RECORDER_PLUGIN},
                                                                    {"hurt", ZORV_HURT_PLUGIN}}) {
        m_bStarted = m_Server.Start(args) && m_Server.WaitStarted();
    }
    ~SyncServer() { m_Server.Stop(); }
    bool Started() const { return m_bStarted; }

    // A bot joined, spawned and reporting from the position; null when any
    // step failed.
    std::unique_ptr<Bot> Spawn(const std::string& name, CVector position) {
        auto bot = std::make_unique<Bot>();
        if (!bot->Connect(m_Server.m_port)) {
            return nullptr;
        }
        bot->Join(name);
        if (!bot->WaitFor(174, kTimeoutMs) || !SpawnBot(bot.get(), kTimeoutMs)) {
            return nullptr;
        }
        Report(bot.get(), StandingRecord(position));
        return bot;
    }
    // One on-foot report that acknowledges everything the bot was sent.
    static void Report(Bot* bot, const OnFootSyncRecord& record) {
        bot->Pump(0);
        bot->Send(ClientMessageId(ClientMessage::OnFootSync),
                  OnFootSyncPayload(HighestSequence(bot->Messages(), 0), record));
    }
    PluginServer& Plugins() { return m_Server; }

private:
    PluginServer m_Server;
    bool m_bStarted = false;
};

// The relays from the player of the id, in the order they came.
std::vector<BotMessage> RelaysFrom(const Bot& bot, uint8_t playerId) {
    std::vector<BotMessage> relays;
    for (const BotMessage& m : bot.All(kOnFootRelay)) {
        if (!m.payload.empty() && m.payload[0] == playerId) {
            relays.push_back(m);
        }
    }
    return relays;
}

uint8_t IdOf(const Bot& bot) {
    return static_cast<uint8_t>(PayloadReader(bot.All(174)[0].payload).U32() & 0xFF);
}

// The position x of a relayed record: its last four bytes.
float RelayedX(const BotMessage& relay) {
    Bytes x(relay.payload.end() - 4, relay.payload.end());
    return PayloadReader(x).F32();
}

TEST(SyncE2eTest, ABurstOfOnFootReportsGivesEachViewerOneRelayOfTheLast) {
    SyncServer server;
    ASSERT_TRUE(server.Started());
    auto runner = server.Spawn("Runner", CVector(10, 10, 5));
    auto first = server.Spawn("ViewerOne", CVector(20, 10, 5));
    auto second = server.Spawn("ViewerTwo", CVector(10, 20, 5));
    ASSERT_TRUE(runner && first && second);
    uint8_t id = IdOf(*runner);
    // Until both viewers stream the runner in.
    for (Bot* viewer : {first.get(), second.get()}) {
        ASSERT_TRUE(viewer->WaitFor(156, kTimeoutMs));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first->Collect(50);
    second->Collect(50);
    first->ClearMessages();
    second->ClearMessages();
    runner->Pump(0);
    uint32_t acknowledged = HighestSequence(runner->Messages(), 0);
    for (int i = 1; i <= 3; i++) {
        runner->Send(ClientMessageId(ClientMessage::OnFootSync),
                     OnFootSyncPayload(acknowledged, StandingRecord(CVector(10.0f + i, 10, 5))));
    }
    for (Bot* viewer : {first.get(), second.get()}) {
        viewer->Collect(300);
        std::vector<BotMessage> relays = RelaysFrom(*viewer, id);
        ASSERT_EQ(relays.size(), 1u);
        EXPECT_EQ(RelayedX(relays[0]), 13.0f);
    }
}

TEST(SyncE2eTest, ADistantPlayerTravelsAsFarPositionTenths) {
    SyncServer server;
    ASSERT_TRUE(server.Started());
    auto near = server.Spawn("Near", CVector(100.25f, -20.0f, 5.0f));
    auto far = server.Spawn("Far", CVector(1200.0f, 1500.0f, 5.0f));
    ASSERT_TRUE(near && far);
    auto list = far->WaitFor(kFarPositions, kTimeoutMs);
    ASSERT_TRUE(list);
    PayloadReader r(list->payload);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), 50);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), -200);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), 1002);
    EXPECT_EQ(r.U8(), IdOf(*near));
}

// After the server set health 50 and the client acknowledged it, a report
// of 100 kicks; with -noanticheat the stored 50 stays, as a viewer sees.
TEST(SyncE2eTest, HealthAboveTheAcknowledgedGrantKicksUnlessTheChecksAreOff) {
    for (bool checksOff : {false, true}) {
        SyncServer server(checksOff ? std::vector<std::string>{"-noanticheat"}
                                    : std::vector<std::string>{});
        ASSERT_TRUE(server.Started());
        auto viewer = server.Spawn("Viewer", CVector(0, 0, 5));
        auto hurt = server.Spawn("Hurt", CVector(5, 0, 5));
        ASSERT_TRUE(viewer && hurt);
        ASSERT_TRUE(hurt->WaitFor(kHealth, kTimeoutMs));
        ASSERT_TRUE(viewer->WaitFor(156, kTimeoutMs));
        viewer->ClearMessages();
        SyncServer::Report(hurt.get(), StandingRecord(CVector(5, 0, 5)));  // health 100
        std::string line = "Kicking player 'Hurt' (1), health increased from 50 to 100.";
        if (!checksOff) {
            EXPECT_TRUE(hurt->WaitFor(kKickNotice, kTimeoutMs));
            EXPECT_TRUE(hurt->WaitForClose(kTimeoutMs));
            EXPECT_TRUE(server.Plugins().m_server.WaitForOutput(line, kTimeoutMs));
            continue;
        }
        viewer->Collect(500);
        std::vector<BotMessage> relays = RelaysFrom(*viewer, IdOf(*hurt));
        ASSERT_FALSE(relays.empty());
        EXPECT_EQ(relays.back().payload[6], 50) << "the relay carries the stored health";
        EXPECT_FALSE(Contains(server.Plugins().m_server.Output(), "health increased"));
        EXPECT_FALSE(hurt->IsClosed());
    }
}

TEST(SyncE2eTest, AWeaponTheServerNeverGrantedKicks) {
    SyncServer server;
    ASSERT_TRUE(server.Started());
    auto bot = server.Spawn("Armed", CVector(0, 0, 5));
    ASSERT_TRUE(bot);
    // The spawn's own weapon messages first, so that the report below
    // acknowledges them and the weapons are in step.
    bot->Collect(300);
    OnFootSyncRecord record = StandingRecord(CVector(0, 0, 5));
    record.nWeapon = 24;
    record.nAmmo = 30;
    SyncServer::Report(bot.get(), record);
    EXPECT_TRUE(bot->WaitFor(kKickNotice, kTimeoutMs));
    EXPECT_TRUE(bot->WaitForClose(kTimeoutMs));
    EXPECT_TRUE(server.Plugins().m_server.WaitForOutput(
        "Kicking player 'Armed' (0), acquired weapon 24.", kTimeoutMs));
}

TEST(SyncE2eTest, APlayerSilentFor4000MsIsAwayUntilItsNextReport) {
    SyncServer server;
    ASSERT_TRUE(server.Started());
    auto bot = server.Spawn("Sleeper", CVector(0, 0, 5));
    ASSERT_TRUE(bot);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_FALSE(Contains(server.Plugins().Events(), "rec 38 0 1\n"));
    ASSERT_TRUE(server.Plugins().WaitForEvents("rec 38 0 1\n"));
    SyncServer::Report(bot.get(), StandingRecord(CVector(0, 0, 5)));
    ASSERT_TRUE(server.Plugins().WaitForEvents("rec 38 0 0\n"));
    std::string events = server.Plugins().Events();
    EXPECT_EQ(events.find("rec 38 0 1\n"), events.rfind("rec 38 0 1\n")) << "one away event";
}

}  // namespace

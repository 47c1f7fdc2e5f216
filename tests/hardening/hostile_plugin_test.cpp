// The hostile plugin (tests/plugins/hostile_plugin.cpp) on a server that
// bots keep busy with every client message: whatever the plugin deletes or
// kicks inside whichever event, the server keeps running, nothing is used
// after it was freed (the sanitizer build runs this), and every slot that
// names something deleted answers its missing value.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/hardening/client_messages.h"
#include "tests/hardening/hostile_report.h"
#include "tests/hardening/retired_bots.h"
#include "tests/players/player_server.h"

namespace {

constexpr int kBots = 6;
constexpr int kRunMs = 8000;
constexpr int kWelcomeId = 174;
constexpr int kQuitId = ClientMessageId(ClientMessage::PlayerQuit);
constexpr int kJoinWaitMs = 2000;

// One bot's way through the messages: it joins, sends one message per
// frame, and is replaced by a new connection once it is closed or kicked;
// the new one goes on where the last left off, so that kicks early in the
// list do not keep the later messages from being sent.
struct BusyBot {
    std::unique_ptr<Bot> bot;
    size_t next = 0;
    bool welcomed = false;
    size_t sentSinceJoin = 0;
    std::chrono::steady_clock::time_point joinedAt;
};

RetiredBots g_Retired;

void Restart(BusyBot* busy, int port, int index) {
    g_Retired.Retire(std::move(busy->bot));
    busy->bot = std::make_unique<Bot>();
    busy->welcomed = false;
    busy->sentSinceJoin = 0;
    busy->joinedAt = std::chrono::steady_clock::now();
    if (busy->bot->Connect(port)) {
        busy->bot->Join("busy" + std::to_string(index));
    }
}

void Step(BusyBot* busy, const std::vector<SeededMessage>& messages, int port, int index) {
    Bot* bot = busy->bot.get();
    bot->Pump(0);
    bool waitedTooLong =
        std::chrono::steady_clock::now() - busy->joinedAt > std::chrono::milliseconds(kJoinWaitMs);
    if (bot->IsClosed() || !bot->IsConnected() || (!busy->welcomed && waitedTooLong)) {
        Restart(busy, port, index);
        return;
    }
    busy->welcomed = busy->welcomed || bot->Count(kWelcomeId) > 0;
    if (!busy->welcomed) {
        return;
    }
    // The class request, spawn request and spawn first after every join.
    static const std::vector<SeededMessage> s_Spawn = SpawnMessages();
    bool spawning = busy->sentSinceJoin < s_Spawn.size();
    const SeededMessage& message =
        spawning ? s_Spawn[busy->sentSinceJoin] : messages[busy->next++ % messages.size()];
    bot->Send(message.id, message.payload);
    busy->sentSinceJoin++;
    // A client that quits closes its connection too.
    if (message.id == kQuitId) {
        bot->Disconnect();
        Restart(busy, port, index);
        return;
    }
    // Most of what arrives is of no interest here; keep the bot small.
    if (bot->Messages().size() > 2000) {
        bot->ClearMessages();
        busy->welcomed = true;
    }
}

TEST(HostilePluginTest, ServerSurvivesAndDeletedEntitiesAnswerTheirMissingValues) {
    PlayerServer server(StoreFiles(), "", {{ZORV_HOSTILE_PLUGIN, "hostile"}});
    ASSERT_NE(server.Folder().Manager().OnServerInitialise(), 0);
    int port = server.Server()->GetPort();
    std::vector<SeededMessage> messages = BusyClientMessages();
    ASSERT_FALSE(messages.empty());

    std::vector<BusyBot> bots(kBots);
    for (int i = 0; i < kBots; i++) {
        Restart(&bots[i], port, i);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMs);
    while (std::chrono::steady_clock::now() < end) {
        server.Server()->Process();
        for (int i = 0; i < kBots; i++) {
            Step(&bots[i], messages, port, i);
        }
        g_Retired.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (BusyBot& busy : bots) {
        busy.bot->Disconnect();
        g_Retired.Retire(std::move(busy.bot));
    }
    while (g_Retired.Count() > 0) {
        server.Server()->Process();
        g_Retired.Pump();
    }
    server.RunFrames({}, 300);

    // Still serving: a new client joins (the plugin may kick it at once,
    // even before its welcome leaves).
    size_t connects = CallsOf(kEventConnect).size();
    Bot late;
    ASSERT_TRUE(late.Connect(port));
    late.Join("late");
    for (int i = 0; i < 400 && CallsOf(kEventConnect).size() == connects; i++) {
        server.RunFrames({&late}, 5);
    }
    EXPECT_EQ(CallsOf(kEventConnect).size(), connects + 1);
    server.Folder().Manager().OnServerShutdown();

    HostileReport report = ReadHostileReport();
    EXPECT_TRUE(report.faults.empty()) << ::testing::PrintToString(report.faults);
    EXPECT_GT(report.checked, 0);
    // The events that the server's own work and every bot's first messages
    // raise in any run. The others come only once a player got further than
    // a kick in nearly every event lets it: the strike test
    // (hostile_strike_test.cpp) provokes each of them.
    for (int entry : {1, 2, 3, 4, 5, 8, 9, 10, 12, 17, 34, 35}) {
        EXPECT_EQ(report.acted.count(entry), 1u)
            << "event " << entry << " was never acted on; " << report.calls;
    }
}

}  // namespace

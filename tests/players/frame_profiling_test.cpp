// Which profiling section a frame's time goes to: each case makes one step of
// the frame slow (a plugin event inside it that takes a while) and finds that
// time in the step's section, not in the others.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/bot/bot.h"
#include "tests/players/player_server.h"

namespace {

constexpr int32_t kEventFrame = 3;
constexpr auto kSlowEvent = std::chrono::milliseconds(4);
constexpr uint64_t kSlowEventUs = 4000;
constexpr int kFrames = 400;

struct SectionCase {
    const char* szStep;
    uint32_t nSection;
    int32_t nSlowEvent;
    // Readies what makes the step raise the event; returns once it has.
    std::function<void(PlayerServer&, Bot&)> run;
};

void RunFrames(PlayerServer& server, Bot& bot, const std::function<bool()>& done) {
    for (int i = 0; i < kFrames && !done(); i++) {
        server.Server()->Process();
        bot.Pump(5);
    }
}

TEST(FrameProfiling, EachStepsTimeGoesToItsSection) {
    const SectionCase cases[] = {
        {"network receive loop", PROFILE_PACKETS, kEventIncomingConnection,
         [](PlayerServer& server, Bot& bot) {
             ASSERT_TRUE(bot.Connect(server.Server()->GetPort()));
             bot.Join("Joiner");
             RunFrames(server, bot, [&] { return server.Pool()->Get(0) != nullptr; });
         }},
        {"player pool", PROFILE_PLAYERS, kEventDisconnect,
         [](PlayerServer& server, Bot& bot) {
             CPlayer* player = server.Add(3, "Kicked");
             ASSERT_NE(player, nullptr);
             player->SetPendingAction(PENDING_ACTION_KICK);
             RunFrames(server, bot, [&] { return server.Pool()->Get(3) == nullptr; });
         }},
        {"plugin frame event", PROFILE_PLUGIN_FRAME, kEventFrame,
         [](PlayerServer& server, Bot& bot) {
             int frames = 0;
             RunFrames(server, bot, [&] { return frames++ == 1; });
         }},
    };
    for (const SectionCase& c : cases) {
        PlayerServer server;
        Bot bot;
        int slowCalls = 0;
        g_HookHandler = [&](const HookCall& call) {
            if (call.event == c.nSlowEvent && slowCalls == 0) {
                slowCalls++;
                std::this_thread::sleep_for(kSlowEvent);
            }
            return 1;
        };
        for (uint64_t& total : server.Server()->m_aProfileTotals) {
            total = 0;
        }
        c.run(server, bot);
        g_HookHandler = nullptr;
        ASSERT_EQ(slowCalls, 1) << c.szStep;
        const uint64_t* totals = server.Server()->m_aProfileTotals;
        EXPECT_GE(totals[c.nSection], kSlowEventUs) << c.szStep;
        for (uint32_t other : {PROFILE_PACKETS, PROFILE_PLAYERS, PROFILE_PLUGIN_FRAME}) {
            if (other != c.nSection) {
                EXPECT_LT(totals[other], kSlowEventUs) << c.szStep << ", section " << other;
            }
        }
    }
}

}  // namespace

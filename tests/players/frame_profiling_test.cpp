// Which profiling section a frame's time goes to: each case makes one step of
// the frame slow and finds that time in the step's section, not in the
// others. A step is made slow where it calls out: a plugin event it raises,
// a message it sends (through the network's send observer), or, for a step
// that does neither, the clock its pool reads through the pool's hooks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "server/entities/entity_pool_state.h"
#include "server/entities/object.h"
#include "server/entities/pickup.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/players/pickup_handlers.h"
#include "tests/bot/bot.h"
#include "tests/core/new_server.h"
#include "tests/players/player_server.h"

namespace {

constexpr int32_t kEventFrame = 3;
constexpr int32_t kEventVehicleRespawn = 27;
constexpr auto kSlowEvent = std::chrono::milliseconds(4);
constexpr uint64_t kSlowEventUs = 4000;
constexpr int kFrames = 400;

enum class SlowPoint { PluginEvent, ServerMessage, ObjectClock };

struct SectionCase {
    const char* szStep;
    uint32_t nSection;
    SlowPoint slowPoint;
    int32_t nSlowId;  // the event's entry number or the message's id; unused for the clock
    // Readies what makes the step reach its slow point in a coming frame. It
    // runs before the slow point is armed, so what it calls itself is quick.
    std::function<void(PlayerServer&, Bot&)> ready;
};

// The slow point of the case being run; only its first call sleeps.
int32_t g_nSlowId = 0;
int g_nSlowCalls = 0;
const EntityServerHooks* g_pRealObjectHooks = nullptr;

void SlowOnce() {
    if (g_nSlowCalls == 0) {
        g_nSlowCalls++;
        std::this_thread::sleep_for(kSlowEvent);
    }
}

void SlowOnMessage(SendScope, int, const COutgoingMessage& message, void*) {
    if (static_cast<int32_t>(message.GetId()) == g_nSlowId) {
        SlowOnce();
    }
}

uint32_t SlowObjectTick(CServer* server) {
    SlowOnce();
    return g_pRealObjectHooks->pfnGetTickTime(server);
}

// The real hooks with the slow clock in place of the tick.
EntityServerHooks g_SlowObjectHooks;

void Arm(const SectionCase& c, CServer* server) {
    g_nSlowId = c.nSlowId;
    g_nSlowCalls = 0;
    switch (c.slowPoint) {
        case SlowPoint::PluginEvent:
            g_HookHandler = [](const HookCall& call) {
                if (call.event == g_nSlowId) {
                    SlowOnce();
                }
                return 1;
            };
            return;
        case SlowPoint::ServerMessage:
            g_pTestServer->GetNetwork()->SetSendObserver(&SlowOnMessage, nullptr);
            return;
        case SlowPoint::ObjectClock:
            g_pRealObjectHooks = server->GetObjectPool()->State().pHooks;
            g_SlowObjectHooks = *g_pRealObjectHooks;
            g_SlowObjectHooks.pfnGetTickTime = &SlowObjectTick;
            server->GetObjectPool()->State().pHooks = &g_SlowObjectHooks;
            return;
    }
}

void Disarm(CServer* server) {
    g_HookHandler = nullptr;
    g_pTestServer->GetNetwork()->SetSendObserver(nullptr, nullptr);
    if (g_pRealObjectHooks != nullptr) {
        server->GetObjectPool()->State().pHooks = g_pRealObjectHooks;
        g_pRealObjectHooks = nullptr;
    }
}

void RunFramesUntilSlow(PlayerServer& server, Bot& bot) {
    for (int i = 0; i < kFrames && g_nSlowCalls == 0; i++) {
        server.Server()->Process();
        bot.Pump(5);
    }
}

// A player in the slot, spawned on foot at (x, y) and examined by the
// streamer; null when the slot is taken.
CPlayer* AddSpawned(PlayerServer& server, int32_t slot, const char* name, float x, float y) {
    CPlayer* player = server.Add(slot, name);
    if (player != nullptr) {
        server.PlaceSpawned(player, CVector(x, y, 3.0f));
    }
    return player;
}

TEST(FrameProfiling, EachStepsTimeGoesToItsSection) {
    const SectionCase cases[] = {
        {"network receive loop", PROFILE_PACKETS, SlowPoint::PluginEvent, kEventIncomingConnection,
         [](PlayerServer& server, Bot& bot) {
             ASSERT_TRUE(bot.Connect(server.Server()->GetPort()));
             bot.Join("Joiner");
         }},
        {"player pool", PROFILE_PLAYERS, SlowPoint::PluginEvent, kEventDisconnect,
         [](PlayerServer& server, Bot&) {
             CPlayer* player = server.Add(3, "Kicked");
             ASSERT_NE(player, nullptr);
             player->SetPendingAction(PENDING_ACTION_KICK);
         }},
        // A vehicle that a plugin respawned: the pool's walk tells the
        // plugins in the next frame.
        {"vehicle pool", PROFILE_VEHICLES, SlowPoint::PluginEvent, kEventVehicleRespawn,
         [](PlayerServer& server, Bot&) {
             CVehiclePool* vehicles = server.Server()->GetVehiclePool();
             ASSERT_EQ(vehicles->New(150, 1, 5.0f, 0.0f, 3.0f, 0.0f, 1, 1), 1);
             vehicles->Get(1)->Respawn();
         }},
        // A collected pickup whose respawn time has passed: the pool's walk
        // shows it again to its viewers.
        {"pickup pool", PROFILE_PICKUPS, SlowPoint::ServerMessage,
         static_cast<int32_t>(ServerMessage::PickupAlpha),
         [](PlayerServer& server, Bot&) {
             CPlayer* player = AddSpawned(server, 0, "Collector", 0.0f, 0.0f);
             ASSERT_NE(player, nullptr);
             CPickupPool* pickups = server.Server()->GetPickupPool();
             ASSERT_EQ(pickups->New(1240, 1, 1, 0.0f, 0.0f, 3.0f, 255, false), 0);
             pickups->Get(0)->SetRespawnTime(1);
             ASSERT_TRUE(CollectPickup(pickups->Get(0), player));
         }},
        // The object pool's walk raises nothing and sends nothing: each
        // object reads the frame tick.
        {"object pool", PROFILE_OBJECTS, SlowPoint::ObjectClock, 0,
         [](PlayerServer& server, Bot&) {
             ASSERT_EQ(server.Server()->GetObjectPool()->New(100, 0, 0.0f, 0.0f, 3.0f, 255), 0);
         }},
        // A player who moved near another without being examined: the
        // streamer's pass streams them in for each other.
        {"streamer's player pass", PROFILE_STREAMING, SlowPoint::ServerMessage,
         static_cast<int32_t>(ServerMessage::PlayerStreamIn),
         [](PlayerServer& server, Bot&) {
             ASSERT_NE(AddSpawned(server, 0, "Here", 0.0f, 0.0f), nullptr);
             CPlayer* coming = AddSpawned(server, 1, "Coming", 1000.0f, 1000.0f);
             ASSERT_NE(coming, nullptr);
             coming->StorePosition(5.0f, 0.0f, 3.0f);
         }},
        // A vehicle without a syncer next to a player who streams it: the
        // streamer's vehicle step hands its sync to that player.
        {"streamer's vehicle step", PROFILE_VEHICLE_PROXIMITY, SlowPoint::ServerMessage,
         static_cast<int32_t>(ServerMessage::VehicleSyncGiven),
         [](PlayerServer& server, Bot&) {
             ASSERT_NE(AddSpawned(server, 0, "Near", 0.0f, 0.0f), nullptr);
             ASSERT_EQ(server.Server()->GetVehiclePool()->New(150, 1, 5.0f, 0.0f, 3.0f, 0.0f, 1, 1),
                       1);
         }},
        {"plugin frame event", PROFILE_PLUGIN_FRAME, SlowPoint::PluginEvent, kEventFrame,
         [](PlayerServer&, Bot&) {}},
    };
    for (const SectionCase& c : cases) {
        PlayerServer server;
        Bot bot;
        c.ready(server, bot);
        for (uint64_t& total : server.Server()->m_aProfileTotals) {
            total = 0;
        }
        Arm(c, server.Server());
        RunFramesUntilSlow(server, bot);
        Disarm(server.Server());
        ASSERT_EQ(g_nSlowCalls, 1) << c.szStep;
        const uint64_t* totals = server.Server()->m_aProfileTotals;
        EXPECT_GE(totals[c.nSection], kSlowEventUs) << c.szStep;
        for (uint32_t other = 0; other < kProfileSectionCount; other++) {
            if (other != c.nSection) {
                EXPECT_LT(totals[other], kSlowEventUs) << c.szStep << ", section " << other;
            }
        }
    }
}

}  // namespace

// The vehicle's setters and its deletion as three spawned bots see them on a
// server object built as main builds it: a viewer (player 0, 50 units from
// the vehicle), the syncer who also views it (player 1, 10 units away) and a
// player 1000 units away who does not stream it (player 2). Each setter's
// message reaches exactly the players its case names, and no other vehicle
// message reaches anybody.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/entities/vehicle_audience_cases.h"
#include "tests/entities/vehicle_world.h"
#include "tests/players/player_server.h"

namespace {

constexpr int kCameraRestore = 195;
constexpr int kVehicleCreate = 238;
constexpr int kVehicleDestroy = 239;
constexpr int kSyncTaken = 252;
constexpr int kSyncGiven = 253;
constexpr int kFirstVehicleMessage = 238;
constexpr int kLastVehicleMessage = 255;

constexpr int kPlayers = 3;
constexpr int kViewer = 0;
constexpr int kSyncer = 1;
constexpr int kFarAway = 2;
const char* const kNames[kPlayers] = {"Viewer", "Syncer", "FarAway"};
// Player n spawns as class n, at (x, 0, 0); the vehicle stands at the origin.
const float kSpawnX[kPlayers] = {50.0f, 10.0f, 1000.0f};
// The class request that shows class n to a player who has seen none yet.
const uint8_t kClassStep[kPlayers] = {0, 1, 255};

bool IsVehicleMessage(int id) {
    return id >= kFirstVehicleMessage && id <= kLastVehicleMessage;
}

class VehicleBotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (float x : kSpawnX) {
            CurrentSlots()->AddPlayerClass(0, 0xFF00FF00, 0, x, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0);
        }
        for (int i = 0; i < kPlayers; i++) {
            CPlayer* player = m_Server.Join(&m_Bots[i], kNames[i]);
            ASSERT_NE(nullptr, player);
            ASSERT_EQ(i, player->GetId());
        }
        for (int i = 0; i < kPlayers; i++) {
            ASSERT_TRUE(m_Server.Spawn(&m_Bots[i], kClassStep[i])) << kNames[i];
            ASSERT_EQ(kSpawnX[i], m_Server.Pool()->Get(i)->GetPositionCopy().x) << kNames[i];
        }
        ASSERT_EQ(1, CurrentSlots()->CreateVehicle(130, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1, 2));
        // The search that the streamer's vehicle pass runs (once a second)
        // elects the nearer of the two viewers.
        CStreamer* streamer = m_Server.Server()->GetStreamer();
        streamer->FindVehicleSyncer(m_Server.Server()->GetVehiclePool()->Get(1));
        ASSERT_TRUE(m_Server.FramesUntil(&m_Bots[kSyncer], kSyncGiven));
        ASSERT_EQ(kSyncer, CurrentSlots()->GetVehicleSyncer(1));
        ASSERT_TRUE(WaitForMarker());
        EXPECT_EQ(1, m_Bots[kViewer].Count(kVehicleCreate));
        EXPECT_EQ(1, m_Bots[kSyncer].Count(kVehicleCreate));
        EXPECT_TRUE(VehicleMessages(kFarAway).empty());
        EXPECT_EQ(1, CurrentSlots()->IsVehicleStreamedForPlayer(1, kViewer));
        EXPECT_EQ(1, CurrentSlots()->IsVehicleStreamedForPlayer(1, kSyncer));
        EXPECT_EQ(0, CurrentSlots()->IsVehicleStreamedForPlayer(1, kFarAway));
        for (Bot& bot : m_Bots) {
            bot.ClearMessages();
        }
        g_HookCalls.clear();
    }

    // The marker goes to every player in order after everything sent to it
    // so far (the same reliable ordered channel as the vehicle's messages).
    void SendMarker() {
        for (int i = 0; i < kPlayers; i++) {
            m_Server.Pool()->Get(i)->RestoreCamera();
        }
    }

    // Sends the marker and runs frames until every bot holds it.
    bool WaitForMarker() {
        SendMarker();
        return m_Server.FramesUntil(kCameraRestore, {&m_Bots[0], &m_Bots[1], &m_Bots[2]});
    }

    // The vehicle messages the bot received, in arrival order.
    std::vector<BotMessage> VehicleMessages(int player) const {
        std::vector<BotMessage> messages;
        for (const BotMessage& message : m_Bots[player].Messages()) {
            if (IsVehicleMessage(message.id)) {
                messages.push_back(message);
            }
        }
        return messages;
    }

    // The ids among the vehicle messages and the marker, in arrival order.
    std::vector<int> IdsUpToMarker(int player) const {
        std::vector<int> ids;
        for (const BotMessage& message : m_Bots[player].Messages()) {
            if (IsVehicleMessage(message.id) || message.id == kCameraRestore) {
                ids.push_back(message.id);
            }
        }
        return ids;
    }

    PlayerServer m_Server;
    Bot m_Bots[kPlayers];
};

class VehicleBotsSetterTest : public VehicleBotsTest,
                              public ::testing::WithParamInterface<AudienceCase> {};

TEST_P(VehicleBotsSetterTest, ReachesExactlyItsPlayers) {
    const AudienceCase& c = GetParam();
    c.call(CurrentSlots());
    ASSERT_TRUE(WaitForMarker());
    std::multiset<int> receivers;
    for (int i = 0; i < kPlayers; i++) {
        for (const BotMessage& message : VehicleMessages(i)) {
            EXPECT_EQ(c.messageId, message.id) << kNames[i];
            EXPECT_EQ(c.payload, message.payload) << kNames[i];
            receivers.insert(i);
        }
    }
    EXPECT_EQ(ExpectedReceivers(c), receivers);
    ExpectVehicleUpdate(c);
}

INSTANTIATE_TEST_SUITE_P(Setters, VehicleBotsSetterTest, ::testing::ValuesIn(AudienceCases()),
                         NameOfCase);

// The old syncer is told first, then every viewer loses the vehicle, then the
// plugins hear of the deletion while the id still finds the vehicle: the
// marker sent from inside the deletion event comes after both messages.
TEST_F(VehicleBotsTest, DeletionTellsTheSyncerThenTheViewersThenThePlugins) {
    int32_t modelAtEvent = 0;
    g_HookHandler = [&](const HookCall& call) {
        if (call.event == kEventEntityPoolChange && call.a == 1 && call.c == 1) {
            modelAtEvent = CurrentSlots()->GetVehicleModel(static_cast<int32_t>(call.b));
            SendMarker();
        }
        return 1;
    };
    EXPECT_EQ(1, CurrentSlots()->DeleteVehicle(1));
    g_HookHandler = nullptr;
    EXPECT_EQ(130, modelAtEvent);
    ASSERT_TRUE(m_Server.FramesUntil(kCameraRestore, {&m_Bots[0], &m_Bots[1], &m_Bots[2]}));
    EXPECT_EQ(IdsUpToMarker(kSyncer),
              (std::vector<int>{kSyncTaken, kVehicleDestroy, kCameraRestore}));
    EXPECT_EQ(IdsUpToMarker(kViewer), (std::vector<int>{kVehicleDestroy, kCameraRestore}));
    EXPECT_EQ(IdsUpToMarker(kFarAway), (std::vector<int>{kCameraRestore}));
    for (int i : {kViewer, kSyncer}) {
        for (const BotMessage& message : VehicleMessages(i)) {
            EXPECT_EQ(Bytes({0x00, 0x01}), message.payload) << kNames[i];
        }
    }
}

}  // namespace

// The vehicle's messages byte for byte, and who receives each setter's
// message: a viewer (player 0), the syncer who is also a viewer (player 1)
// and a player far away who does not stream the vehicle (player 2).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "server/net/network.h"
#include "tests/entities/vehicle_world.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The payload after a one-byte message id.
Bytes PayloadOf(const RecordedSend& send) {
    return Bytes(send.bytes.begin() + 1, send.bytes.end());
}

// Viewer 0 at 50 units, syncer 1 at 10, player 2 at 1000; one vehicle of
// id 1 at the origin whose proximity syncer is player 1.
class VehicleAudienceTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.Players().Add(0, 50.0f, 0.0f);
        world.Players().Add(1, 10.0f, 0.0f);
        world.Players().Add(2, 1000.0f, 0.0f);
        vehicle = world.AddVehicle(0.0f, 0.0f);
        world.FindSyncer(vehicle);
        ASSERT_EQ(1, world.Slots()->GetVehicleSyncer(1));
        world.Sent().Clear();
        g_HookCalls.clear();
    }

    VehicleWorld world;
    CVehicle* vehicle = nullptr;
};

TEST(VehicleCreateTest, StreamInMessageCarriesEveryFieldInOrder) {
    VehicleWorld world;
    CVehicle* vehicle = world.AddVehicle(0.0f, 0.0f);
    PluginFunctionTable* slots = world.Slots();
    slots->SetVehiclePosition(1, 100.5f, -200.25f, 10.0f, 0);
    slots->SetVehicleRotation(1, 0.5f, -0.5f, 0.25f, 0.75f);
    slots->SetVehicleColour(1, 3, 250);
    slots->SetVehicleHealth(1, 750.5f);
    slots->SetVehicleDamageWord(1, 0x12345678);
    slots->SetVehicleFlag01(1, 1);
    slots->SetVehicleFlag02(1, 1);
    slots->SetVehicleFlag04(1, 1);
    slots->SetVehicleFlag08(1, 1);
    slots->SetVehicleExtraFlags(1, 0xA5);
    world.Players().Add(4, 100.0f, -200.0f);
    world.Sent().Clear();
    world.Streamer()->UpdateVehicle(vehicle);

    std::vector<RecordedSend> creates = world.Sent().Of(238);
    ASSERT_EQ(1u, creates.size());
    EXPECT_EQ(4, creates[0].nPlayerIndex);
    const Bytes expected = {
        0xEE,                    // message id
        0x00, 0x01,              // vehicle id
        0x00, 0x00,              // spawn sequence
        0x82,                    // model 130
        0x41, 0x20, 0x00, 0x00,  // position z, y, x
        0xC3, 0x48, 0x40, 0x00,  //
        0x42, 0xC9, 0x00, 0x00,  //
        0x3F, 0x40, 0x00, 0x00,  // rotation w, z, y, x
        0x3E, 0x80, 0x00, 0x00,  //
        0xBF, 0x00, 0x00, 0x00,  //
        0x3F, 0x00, 0x00, 0x00,  //
        0x03, 0xFA,              // colours
        0x44, 0x3B, 0xA0, 0x00,  // health 750.5
        0x12, 0x34, 0x56, 0x78,  // damage word
        0x0F,                    // flags (0x80 only while wrecked)
        0xA5,                    // extra flags
    };
    EXPECT_EQ(expected, creates[0].bytes);
}

// One setter call (or two, where the second must or must not send again),
// the message it sends, its payload, and who receives it.
struct AudienceCase {
    const char* name;
    std::function<void(PluginFunctionTable*)> call;
    int messageId;          // -1: nothing is sent at all
    Bytes payload;          // of each message
    std::set<int> players;  // the receivers, each once per message
    int messagesPerPlayer;
    int updateType;  // the plugins' vehicle-update type raised, -1 none
};

std::vector<AudienceCase> AudienceCases() {
    const Bytes id = {0x00, 0x01};
    auto with = [&](Bytes tail) {
        Bytes out = id;
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    const Bytes vector123 = with({0x40, 0x40, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x80, 0, 0});
    const std::set<int> viewers = {0, 1};
    const std::set<int> syncer = {1};
    return {
        {"ExtraFlagsEveryTime",
         [](PluginFunctionTable* t) {
             t->SetVehicleExtraFlags(1, 0x5A);
             t->SetVehicleExtraFlags(1, 0x5A);
         },
         251, with({0x00, 0x5A}), viewers, 2, -1},
        {"ColoursEveryTime",
         [](PluginFunctionTable* t) {
             t->SetVehicleColour(1, 7, 8);
             t->SetVehicleColour(1, 7, 8);
         },
         242, with({0x07, 0x08}), viewers, 2, 5},
        {"Flag01OnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleFlag01(1, 1);
             t->SetVehicleFlag01(1, 5);
         },
         251, with({0x01, 0x00}), viewers, 1, -1},
        {"Flag02OnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleFlag02(1, 1);
             t->SetVehicleFlag02(1, 1);
         },
         251, with({0x02, 0x00}), viewers, 1, -1},
        {"Flag04OnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleFlag04(1, 1);
             t->SetVehicleFlag04(1, 1);
         },
         251, with({0x04, 0x00}), viewers, 1, -1},
        {"Flag08OnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleFlag08(1, 1);
             t->SetVehicleFlag08(1, 1);
         },
         251, with({0x08, 0x00}), viewers, 1, -1},
        {"FlagAlreadyClear",
         [](PluginFunctionTable* t) { t->SetVehicleFlag02(1, 0); },
         -1,
         {},
         {},
         0,
         -1},
        {"Position", [](PluginFunctionTable* t) { t->SetVehiclePosition(1, 20, 30, 5, 0); }, 240,
         with({0x40, 0xA0, 0, 0, 0x41, 0xF0, 0, 0, 0x41, 0xA0, 0, 0}), viewers, 1, 2},
        {"Rotation", [](PluginFunctionTable* t) { t->SetVehicleRotation(1, 0, 0, 0, 1); }, 241,
         with({0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), viewers, 1, 6},
        {"RotationEuler", [](PluginFunctionTable* t) { t->SetVehicleRotationEuler(1, 0, 0, 0); },
         241, with({0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), viewers, 1, 6},
        {"Health", [](PluginFunctionTable* t) { t->SetVehicleHealth(1, 500.0f); }, 249,
         with({0x43, 0xFA, 0, 0}), viewers, 1, 4},
        {"Speed", [](PluginFunctionTable* t) { t->SetVehicleSpeed(1, 1, 2, 3); }, 243, vector123,
         syncer, 1, -1},
        {"SpeedAdd", [](PluginFunctionTable* t) { t->AddVehicleSpeed(1, 1, 2, 3); }, 244, vector123,
         syncer, 1, -1},
        {"RelativeSpeedSet", [](PluginFunctionTable* t) { t->SetVehicleRelSpeed(1, 1, 2, 3); }, 243,
         vector123, syncer, 1, -1},
        {"RelativeSpeedAdd", [](PluginFunctionTable* t) { t->AddVehicleRelSpeed(1, 1, 2, 3); }, 245,
         vector123, syncer, 1, -1},
        {"TurnSpeed", [](PluginFunctionTable* t) { t->SetVehicleTurnSpeed(1, 1, 2, 3); }, 246,
         vector123, syncer, 1, -1},
        {"TurnSpeedAdd", [](PluginFunctionTable* t) { t->AddVehicleTurnSpeed(1, 1, 2, 3); }, 247,
         vector123, syncer, 1, -1},
        {"RelativeTurnSpeedSet",
         [](PluginFunctionTable* t) { t->SetVehicleRelTurnSpeed(1, 1, 2, 3); }, 246, vector123,
         syncer, 1, -1},
        {"RelativeTurnSpeedAdd",
         [](PluginFunctionTable* t) { t->AddVehicleRelTurnSpeed(1, 1, 2, 3); }, 248, vector123,
         syncer, 1, -1},
        {"PartStatusAlsoUnchanged",
         [](PluginFunctionTable* t) {
             t->SetVehiclePartStatus(1, 0, 6);
             t->SetVehiclePartStatus(1, 0, 2);
         },
         250, with({0, 0, 0, 0x02}), syncer, 2, -1},
        {"UpperPartStatus", [](PluginFunctionTable* t) { t->SetVehicleUpperPartStatus(1, 1, 3); },
         250, with({0x03, 0, 0, 0}), syncer, 1, -1},
        {"DamageWordOnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleDamageWord(1, 0xDEADBEEF);
             t->SetVehicleDamageWord(1, 0xDEADBEEF);
         },
         250, with({0xDE, 0xAD, 0xBE, 0xEF}), syncer, 1, -1},
        {"WorldChangeStreamsOut", [](PluginFunctionTable* t) { t->SetVehicleWorld(1, 2); }, 239, id,
         viewers, 1, -1},
        {"SameWorldNothing",
         [](PluginFunctionTable* t) { t->SetVehicleWorld(1, 1); },
         -1,
         {},
         {},
         0,
         -1},
        {"ChannelWithoutOccupants",
         [](PluginFunctionTable* t) {
             t->SetVehicleChannel(1, 12);
             t->SetVehicleChannelLocked(1, 1);
         },
         -1,
         {},
         {},
         0,
         -1},
        {"StoredOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleLocked(1, 1);
             t->SetVehicleIdleRespawnTimer(1, 9000);
             t->SetVehicleSpawnPosition(1, 5, 5, 5);
             t->SetVehicleSpawnRotationEuler(1, 0, 0, 1);
         },
         -1,
         {},
         {},
         0,
         -1},
    };
}

class VehicleSetterAudienceTest : public VehicleAudienceTest,
                                  public ::testing::WithParamInterface<AudienceCase> {};

TEST_P(VehicleSetterAudienceTest, ReachesExactlyItsPlayers) {
    const AudienceCase& c = GetParam();
    c.call(world.Slots());
    if (c.messageId < 0) {
        EXPECT_TRUE(world.Sent().Sent().empty());
    } else {
        std::multiset<int> expected;
        for (int player : c.players) {
            for (int i = 0; i < c.messagesPerPlayer; i++) {
                expected.insert(player);
            }
        }
        std::multiset<int> receivers;
        for (const RecordedSend& send : world.Sent().Sent()) {
            ASSERT_EQ(c.messageId, send.nId);
            EXPECT_EQ(SEND_TO_PLAYER, send.scope);
            EXPECT_EQ(c.payload, PayloadOf(send));
            receivers.insert(send.nPlayerIndex);
        }
        EXPECT_EQ(expected, receivers);
    }
    std::vector<HookCall> updates = CallsOf(kEventVehicleUpdate);
    if (c.updateType < 0) {
        EXPECT_TRUE(updates.empty());
    } else {
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(1, updates[0].a);
        EXPECT_EQ(c.updateType, updates[0].b);
    }
}

INSTANTIATE_TEST_SUITE_P(Setters, VehicleSetterAudienceTest, ::testing::ValuesIn(AudienceCases()),
                         [](const ::testing::TestParamInfo<AudienceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(VehicleAudienceTest, SpeedSettersWithoutSyncerStoreAndSendNothing) {
    vehicle->ClearSyncer();
    world.Sent().Clear();
    world.Slots()->SetVehicleSpeed(1, 4.0f, 5.0f, 6.0f);
    world.Slots()->SetVehicleDamageWord(1, 7);
    EXPECT_TRUE(world.Sent().Sent().empty());
    EXPECT_EQ(4.0f, vehicle->GetSpeed()->x);
    EXPECT_EQ(7u, vehicle->GetDamage());
}

// The syncer's client turns the vector itself; the server keeps it turned.
TEST_F(VehicleAudienceTest, RelativeSpeedAddKeepsTheTurnedVectorAndSendsTheGivenOne) {
    world.Slots()->SetVehicleRotationEuler(1, 0.0f, 0.0f, 1.5707964f);
    world.Sent().Clear();
    world.Slots()->AddVehicleRelSpeed(1, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(1.0f, std::abs(vehicle->GetSpeed()->x), 1e-5f);
    EXPECT_NEAR(0.0f, vehicle->GetSpeed()->y, 1e-5f);
    std::vector<RecordedSend> adds = world.Sent().Of(245);
    ASSERT_EQ(1u, adds.size());
    EXPECT_EQ(Bytes({0x00, 0x01, 0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0}), PayloadOf(adds[0]));
    float x = 0, y = 0, z = 0;
    world.Slots()->GetVehicleRelSpeed(1, &x, &y, &z);
    EXPECT_NEAR(1.0f, y, 1e-5f);
}

// ---------------------------------------------------------------------------
// The client messages 179 and 180

void Deliver(int sender, int id, const Bytes& payload) {
    g_pNetwork->CallHandler(id, sender, id, payload.data(), static_cast<unsigned>(payload.size()));
}

TEST_F(VehicleAudienceTest, Flag8ReportIsTakenFromTheSyncerOnly) {
    Deliver(0, 179, {0x00, 0x01, 0x01});
    EXPECT_FALSE(vehicle->GetFlag8());
    Deliver(1, 179, {0x00, 0x01, 0x07});
    EXPECT_TRUE(vehicle->GetFlag8());
    EXPECT_EQ(2u, world.Sent().Of(251).size());
    // A report without its value byte reads the value as 0.
    Deliver(1, 179, {0x00, 0x01});
    EXPECT_FALSE(vehicle->GetFlag8());
    // Unknown vehicle and a sender without a player change nothing.
    Deliver(1, 179, {0x00, 0x09, 0x01});
    Deliver(7, 179, {0x00, 0x01, 0x01});
    EXPECT_FALSE(vehicle->GetFlag8());
}

TEST_F(VehicleAudienceTest, ChannelChangeIsTakenFromTheSyncingOccupantOnly) {
    uint8_t channel = vehicle->GetChannel();
    // The syncer that does not sit in the vehicle is refused.
    Deliver(1, 180, {0x00, 0x01, 0x05});
    EXPECT_EQ(channel, vehicle->GetChannel());
    world.Players().Get(0)->nVehicleId = 1;
    Deliver(0, 180, {0x00, 0x01, 0x05});
    EXPECT_EQ(channel, vehicle->GetChannel());
    world.Players().Get(1)->nVehicleId = 1;
    Deliver(1, 180, {0x00, 0x01, 40});
    EXPECT_EQ(30, vehicle->GetChannel());
    // The requester is not told again; nobody else sits in the vehicle.
    EXPECT_TRUE(world.Sent().Of(255).empty());
}

}  // namespace

// The vehicle's messages byte for byte, and who each setter's message is
// sent to, among stand-in players: a viewer (player 0), the syncer who is
// also a viewer (player 1) and a player far away who does not stream the
// vehicle (player 2). vehicle_bots_test.cpp runs the same cases with bots.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "server/net/network.h"
#include "tests/core/new_server.h"
#include "tests/entities/vehicle_audience_cases.h"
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

class VehicleSetterAudienceTest : public VehicleAudienceTest,
                                  public ::testing::WithParamInterface<AudienceCase> {};

TEST_P(VehicleSetterAudienceTest, ReachesExactlyItsPlayers) {
    const AudienceCase& c = GetParam();
    c.call(world.Slots());
    std::multiset<int> receivers;
    for (const RecordedSend& send : world.Sent().Sent()) {
        ASSERT_EQ(c.messageId, send.nId);
        EXPECT_EQ(SEND_TO_PLAYER, send.scope);
        EXPECT_EQ(c.payload, PayloadOf(send));
        receivers.insert(send.nPlayerIndex);
    }
    EXPECT_EQ(ExpectedReceivers(c), receivers);
    ExpectVehicleUpdate(c);
}

INSTANTIATE_TEST_SUITE_P(Setters, VehicleSetterAudienceTest, ::testing::ValuesIn(AudienceCases()),
                         NameOfCase);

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

TEST_F(VehicleAudienceTest, Flag8ReportIsTakenFromTheSyncerOnly) {
    DeliverToHandler(ClientMessage::VehicleFlag8Report, 0, {0x00, 0x01, 0x01});
    EXPECT_FALSE(vehicle->GetFlag8());
    DeliverToHandler(ClientMessage::VehicleFlag8Report, 1, {0x00, 0x01, 0x07});
    EXPECT_TRUE(vehicle->GetFlag8());
    EXPECT_EQ(2u, world.Sent().Of(251).size());
    // A report without its value byte reads the value as 0.
    DeliverToHandler(ClientMessage::VehicleFlag8Report, 1, {0x00, 0x01});
    EXPECT_FALSE(vehicle->GetFlag8());
    // Unknown vehicle and a sender without a player change nothing.
    DeliverToHandler(ClientMessage::VehicleFlag8Report, 1, {0x00, 0x09, 0x01});
    DeliverToHandler(ClientMessage::VehicleFlag8Report, 7, {0x00, 0x01, 0x01});
    EXPECT_FALSE(vehicle->GetFlag8());
}

TEST_F(VehicleAudienceTest, ChannelChangeIsTakenFromTheSyncingOccupantOnly) {
    uint8_t channel = vehicle->GetChannel();
    // The syncer that does not sit in the vehicle is refused.
    DeliverToHandler(ClientMessage::VehicleChannelChange, 1, {0x00, 0x01, 0x05});
    EXPECT_EQ(channel, vehicle->GetChannel());
    world.Players().Get(0)->nVehicleId = 1;
    DeliverToHandler(ClientMessage::VehicleChannelChange, 0, {0x00, 0x01, 0x05});
    EXPECT_EQ(channel, vehicle->GetChannel());
    world.Players().Get(1)->nVehicleId = 1;
    DeliverToHandler(ClientMessage::VehicleChannelChange, 1, {0x00, 0x01, 40});
    EXPECT_EQ(30, vehicle->GetChannel());
    // The requester is not told again; nobody else sits in the vehicle.
    EXPECT_TRUE(world.Sent().Of(255).empty());
}

}  // namespace

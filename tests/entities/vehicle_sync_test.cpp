// Who syncs an unoccupied vehicle: the proximity election with its margins,
// and the damage lock that keeps a server-side damage change from being
// undone by the syncer's next records.
#include <gtest/gtest.h>

#include <vector>

#include "tests/entities/vehicle_world.h"

namespace {

enum ElectionOutcome { KEEPS, HANDS_OVER, DROPS };

struct ElectionCase {
    float syncerDistance;
    float candidateDistance;  // 0: no candidate
    ElectionOutcome outcome;
};

class VehicleElectionTest : public ::testing::TestWithParam<ElectionCase> {};

// Player 1 becomes the proximity syncer, then stands at its distance on one
// side of the vehicle while candidate 2 stands on the other.
TEST_P(VehicleElectionTest, SyncerKeepsTheRoleWithinTheMargin) {
    const ElectionCase& c = GetParam();
    VehicleWorld world;
    world.Players().Add(1, 10.0f, 0.0f);
    CVehicle* vehicle = world.AddVehicle(0.0f, 0.0f);
    world.FindSyncer(vehicle);
    ASSERT_EQ(1, vehicle->GetSyncer());
    ASSERT_EQ(1u, world.Sent().Of(253).size());
    if (c.candidateDistance > 0.0f) {
        world.Players().Add(2, -c.candidateDistance, 0.0f);
        world.Streamer()->UpdateVehicle(vehicle);
    }
    world.Players().Move(1, c.syncerDistance, 0.0f);
    world.Slots()->SetVehicleDamageWord(1, 0x01020304);
    world.Sent().Clear();

    world.FindSyncer(vehicle);

    std::vector<RecordedSend> taken = world.Sent().Of(252);
    std::vector<RecordedSend> given = world.Sent().Of(253);
    if (c.outcome == KEEPS) {
        EXPECT_TRUE(world.Sent().Sent().empty());
        EXPECT_EQ(1, world.Slots()->GetVehicleSyncer(1));
        EXPECT_EQ(4, world.Slots()->GetVehicleSyncKind(1));
        return;
    }
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(1, taken[0].nPlayerIndex);
    EXPECT_EQ(std::vector<uint8_t>({252, 0x00, 0x01}), taken[0].bytes);
    if (c.outcome == DROPS) {
        EXPECT_TRUE(given.empty());
        EXPECT_EQ(-1, world.Slots()->GetVehicleSyncer(1));
        EXPECT_EQ(0, world.Slots()->GetVehicleSyncKind(1));
        return;
    }
    ASSERT_EQ(1u, given.size());
    EXPECT_EQ(2, given[0].nPlayerIndex);
    EXPECT_EQ(std::vector<uint8_t>({253, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04}), given[0].bytes);
    EXPECT_EQ(2, world.Slots()->GetVehicleSyncer(1));
    EXPECT_EQ(4, world.Slots()->GetVehicleSyncKind(1));
}

// The margin is the smaller of + 5 units and x 2.5; without a candidate the
// syncer keeps the role up to 105 units.
INSTANTIATE_TEST_SUITE_P(
    Margins, VehicleElectionTest,
    ::testing::Values(ElectionCase{34.0f, 30.0f, KEEPS}, ElectionCase{36.0f, 30.0f, HANDS_OVER},
                      ElectionCase{1.2f, 0.5f, KEEPS}, ElectionCase{2.0f, 0.5f, HANDS_OVER},
                      ElectionCase{104.0f, 0.0f, KEEPS}, ElectionCase{106.0f, 0.0f, DROPS}));

// ---------------------------------------------------------------------------
// Damage lock

class VehicleDamageLockTest : public ::testing::TestWithParam<uint32_t> {};

// Mended fault: the lock started at tick 0, and the signed test then held
// it for half of the tick's range; it now starts run out at construction.
TEST_P(VehicleDamageLockTest, LockRunsFromConstructionAndForTwoSecondsAfterAChange) {
    VehicleWorld world;
    uint32_t start = GetParam();
    VehicleWorld::s_nTick = start;
    world.Players().Add(1, 10.0f, 0.0f);
    CVehicle* vehicle = world.AddVehicle(0.0f, 0.0f);
    EXPECT_TRUE(vehicle->HasDamageLockEnded(start));
    EXPECT_TRUE(vehicle->HasDamageLockEnded(start + 1));

    world.Slots()->SetVehicleDamageWord(1, 5);
    EXPECT_FALSE(vehicle->HasDamageLockEnded(start));
    EXPECT_FALSE(vehicle->HasDamageLockEnded(start + 1500));
    EXPECT_FALSE(vehicle->HasDamageLockEnded(start + 1999));
    EXPECT_TRUE(vehicle->HasDamageLockEnded(start + 2000));
    EXPECT_TRUE(vehicle->HasDamageLockEnded(start + 2500));
}

INSTANTIATE_TEST_SUITE_P(Ticks, VehicleDamageLockTest,
                         ::testing::Values(0u, 5u, 0x7FFFFFFFu - 1000u, 0x80000000u + 5u,
                                           0xFFFFFFFFu - 4999u, 0xFFFFFFFFu - 999u));

TEST(VehicleDamageLockTest, UnchangedWordKeepsTheLockAndAPartStatusMovesIt) {
    VehicleWorld world;
    VehicleWorld::s_nTick = 1000;
    CVehicle* vehicle = world.AddVehicle(0.0f, 0.0f);
    VehicleWorld::s_nTick = 5000;
    world.Slots()->SetVehicleDamageWord(1, 0);
    EXPECT_EQ(1000u, vehicle->GetDamageLockTick());
    world.Slots()->SetVehiclePartStatus(1, 0, 0);
    EXPECT_EQ(7000u, vehicle->GetDamageLockTick());
}

}  // namespace

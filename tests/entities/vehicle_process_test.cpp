// The vehicle's per-frame rules: the wreck and its respawn, the height rule,
// the idle timeout, the respawn watch, and the relay of an unoccupied
// vehicle's records once per frame; and the syncer's records themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "server/entities/vehicle_sync_record.h"
#include "tests/entities/vehicle_world.h"

namespace {

constexpr int32_t kEventVehicleExplode = 26;
constexpr int32_t kEventVehicleRespawn = 27;

// Keeps the order of sending, so a test can compare a whole sequence of messages and not just
// their counts.
std::vector<int> IdsOf(const SendRecorder& sent) {
    std::vector<int> ids;
    for (const RecordedSend& send : sent.Sent()) {
        ids.push_back(send.nId);
    }
    return ids;
}

// A vehicle at the origin whose proximity syncer is player 1, 10 units away.
class VehicleProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_World.Players().Add(1, 10.0f, 0.0f);
        m_pVehicle = m_World.AddVehicle(0.0f, 0.0f);
        m_World.FindSyncer(m_pVehicle);
        ASSERT_EQ(1, m_pVehicle->GetSyncer());
        m_World.Sent().Clear();
        g_HookCalls.clear();
    }
    // Sets the clock and runs a single frame. Time jumps, so a rule is tried only at the ticks a
    // test names: At(6000) then At(6001) are two frames, one on each side of a limit.
    void At(uint32_t tick) {
        VehicleWorld::s_nTick = tick;
        m_World.Pool()->Process();
    }
    // The health and the two sync values are set to distinct non-zero numbers so that a test can
    // see whether they were stored, kept or blanked.
    VehicleSyncRecord Record(float z, uint8_t watch) const {
        VehicleSyncRecord record = EmptyVehicleSyncRecord();
        record.afPosition[2] = z;
        record.fHealth = 750.0f;
        record.bRespawnWatch = watch;
        record.nSyncValue1 = 0x11111111;
        record.nSyncValue2 = 0x22222222;
        return record;
    }

    VehicleWorld m_World;
    CVehicle* m_pVehicle = nullptr;
};

// Player 2 exists but is not the syncer, and there is no player 7, so both reports are ignored.
// The syncer's second report meets a wreck and adds neither an event nor a message. Killed at
// 1000, the vehicle is still a wreck at 6000 and comes back at 6001, as the deadline must be
// passed and not just reached.
TEST_F(VehicleProcessTest, SyncersKillWrecksOnceAndRespawnsAfterFiveSeconds) {
    m_World.Players().Add(2, -10.0f, 0.0f);
    VehicleWorld::s_nTick = 1000;
    m_pVehicle->Kill(2, false);
    m_pVehicle->Kill(7, false);
    EXPECT_FALSE(m_pVehicle->IsWrecked());
    m_pVehicle->Kill(1, false);
    m_pVehicle->Kill(1, false);
    ASSERT_TRUE(m_pVehicle->IsWrecked());
    EXPECT_EQ(1u, CallsOf(kEventVehicleExplode).size());
    std::vector<RecordedSend> killed = m_World.Sent().Of(254);
    ASSERT_EQ(1u, killed.size());
    EXPECT_EQ(std::vector<uint8_t>({254, 0x00, 0x01}), killed[0].bytes);

    m_World.Sent().Clear();
    At(6000);
    EXPECT_TRUE(m_pVehicle->IsWrecked());
    EXPECT_TRUE(m_World.Sent().Sent().empty());
    At(6001);
    EXPECT_FALSE(m_pVehicle->IsWrecked());
    EXPECT_EQ(1000.0f, m_pVehicle->GetHealth());
    EXPECT_EQ(1, m_pVehicle->GetSpawnSequence());
    EXPECT_EQ(1u, CallsOf(kEventVehicleRespawn).size());
    // The old syncer loses the role, the viewer loses the vehicle, then
    // everybody in range has it again (player 2 for the first time).
    std::vector<int> ids = IdsOf(m_World.Sent());
    ASSERT_EQ(std::vector<int>({252, 239, 238, 238}), ids);
    std::vector<uint8_t> create = m_World.Sent().Of(238)[0].bytes;
    // Bytes 3 and 4 of the create message are the spawn sequence, high byte first, so they read 1
    // after the first respawn.
    EXPECT_EQ(0x00, create[3]);
    EXPECT_EQ(0x01, create[4]);
}

// The deadline has no "unset" value: a kill whose deadline falls on tick 0
// still respawns.
TEST_F(VehicleProcessTest, WreckWhoseDeadlineIsTickZeroRespawns) {
    // Unsigned arithmetic wraps, so this is 2^32 minus the delay, and adding the delay in Kill
    // gives exactly 0. Treating 0 as "no deadline" would leave the wreck lying for good.
    VehicleWorld::s_nTick = 0u - CVehiclePool::kWreckRespawnDelay;
    m_pVehicle->Kill(-1, true);
    ASSERT_EQ(0u, m_pVehicle->GetWreckRespawnTick());
    At(1);
    EXPECT_FALSE(m_pVehicle->IsWrecked());
}

// The second kill comes at a later tick, so a deadline that was set anew would differ from the
// saved one. Repeated kills therefore cannot put off the respawn.
TEST_F(VehicleProcessTest, ForcedKillNeedsNoReporterButSparesAWreck) {
    m_pVehicle->Kill(-1, true);
    uint32_t deadline = m_pVehicle->GetWreckRespawnTick();
    VehicleWorld::s_nTick = 3000;
    m_pVehicle->Kill(-1, true);
    EXPECT_EQ(deadline, m_pVehicle->GetWreckRespawnTick());
    EXPECT_EQ(1u, CallsOf(kEventVehicleExplode).size());
}

// The vehicle counts as idle from tick 0, so idleMs is also the tick of the frame that is run.
struct HeightCase {
    float z;
    uint32_t idleMs;
    bool respawns;
};

class VehicleHeightRuleTest : public VehicleProcessTest,
                              public ::testing::WithParamInterface<HeightCase> {};

TEST_P(VehicleHeightRuleTest, IdleVehicleOutsideTheHeightsRespawns) {
    const HeightCase& c = GetParam();
    m_pVehicle->SetPosition(0.0f, 0.0f, c.z, false, false);
    At(c.idleMs);
    EXPECT_EQ(c.respawns ? 1 : 0, m_pVehicle->GetSpawnSequence());
    // A respawn puts the vehicle back at its spawn height of 0; otherwise it stays where it was
    // placed.
    EXPECT_EQ(c.respawns ? 0.0f : c.z, m_pVehicle->GetPosition()->z);
}

// All limits are exclusive: -50 and 200 are still allowed heights, and 3000 ms of idling is not
// yet enough while 3001 is.
INSTANTIATE_TEST_SUITE_P(Heights, VehicleHeightRuleTest,
                         ::testing::Values(HeightCase{-60.0f, 3001, true},
                                           HeightCase{-50.0f, 3001, false},
                                           HeightCase{-60.0f, 3000, false},
                                           HeightCase{200.5f, 3001, true},
                                           HeightCase{200.0f, 3001, false}));

TEST_F(VehicleProcessTest, HeightRuleWaitsForTheNextCheck) {
    m_pVehicle->SetPosition(0.0f, 0.0f, -60.0f, false, false);
    At(400);
    At(3001);
    EXPECT_EQ(1, m_pVehicle->GetSpawnSequence());
    // Checked at 3001: the next check is due only after 3501.
    m_pVehicle->SetPosition(0.0f, 0.0f, -60.0f, false, false);
    // Turning the clock back for MarkUsed makes the vehicle idle since tick 0, so by 3501 it has
    // idled long enough and lies too low. Only the 500 ms between checks, counted from 3001, still
    // holds the respawn back until 3502.
    VehicleWorld::s_nTick = 0;
    m_pVehicle->MarkUsed();
    At(3501);
    EXPECT_EQ(1, m_pVehicle->GetSpawnSequence());
    At(3502);
    EXPECT_EQ(2, m_pVehicle->GetSpawnSequence());
}

TEST_F(VehicleProcessTest, IdleTimeoutRespawnsOnlyPastIt) {
    m_pVehicle->SetIdleRespawnTimeout(1000);
    At(1000);
    EXPECT_EQ(0, m_pVehicle->GetSpawnSequence());
    At(1001);
    EXPECT_EQ(1, m_pVehicle->GetSpawnSequence());
}

// The watch starts at tick 100, when the record is applied, and runs 8000 ms. It fires on reaching
// 8100, unlike the wreck and idle rules, which must go past their limit.
TEST_F(VehicleProcessTest, RespawnWatchRespawnsAVehicleNobodyUses) {
    VehicleWorld::s_nTick = 100;
    VehicleSyncRecord record = Record(0.0f, 1);
    m_pVehicle->ApplySync(1, &record);
    ASSERT_TRUE(m_pVehicle->IsRespawnWatchOn());
    At(8099);
    EXPECT_EQ(0, m_pVehicle->GetSpawnSequence());
    At(8100);
    EXPECT_EQ(1, m_pVehicle->GetSpawnSequence());
    EXPECT_FALSE(m_pVehicle->IsRespawnWatchOn());
}

TEST_F(VehicleProcessTest, RespawnWatchRenewsWhileSomebodyStandsOnIt) {
    VehicleWorld::s_nTick = 100;
    VehicleSyncRecord record = Record(0.0f, 1);
    m_pVehicle->ApplySync(1, &record);
    // Standing on the vehicle is enough to count as use. When the watch falls due at 8100 it
    // starts over and runs to 16100; by then the player has stepped off, so the respawn goes
    // ahead.
    m_World.Players().Get(1)->nStandingOn = m_pVehicle->GetId();
    At(8100);
    At(16099);
    EXPECT_EQ(0, m_pVehicle->GetSpawnSequence());
    EXPECT_TRUE(m_pVehicle->IsRespawnWatchOn());
    m_World.Players().Get(1)->nStandingOn = 0;
    At(16100);
    EXPECT_EQ(1, m_pVehicle->GetSpawnSequence());
}

// Decision: a plugin's respawn ends the watch as the vehicle's own does.
TEST_F(VehicleProcessTest, PluginRespawnEndsTheWatch) {
    VehicleSyncRecord record = Record(0.0f, 1);
    m_pVehicle->ApplySync(1, &record);
    m_World.Slots()->RespawnVehicle(1);
    EXPECT_FALSE(m_pVehicle->IsRespawnWatchOn());
    At(1);
    EXPECT_EQ(1u, CallsOf(kEventVehicleRespawn).size());
}

TEST_F(VehicleProcessTest, UnoccupiedRecordsRelayOncePerFrameWithoutSyncValues) {
    m_World.Players().Add(2, -10.0f, 0.0f);
    // Player 2 joined after the set-up and has to stream the vehicle first, or the relay would
    // have no receiver: it is not sent back to the syncer.
    m_World.Streamer()->UpdateVehicle(m_pVehicle);
    VehicleSyncRecord first = Record(5.0f, 0);
    VehicleSyncRecord second = Record(6.0f, 0);
    m_pVehicle->ApplySync(1, &first);
    m_pVehicle->ApplySync(1, &second);
    m_pVehicle->ApplySync(2, &first);  // not the syncer: ignored
    m_World.Sent().Clear();
    At(1);
    std::vector<RecordedSend> relays = m_World.Sent().Of(151);
    ASSERT_EQ(1u, relays.size());
    EXPECT_EQ(2, relays[0].nPlayerIndex);
    // Two records arrived in one frame and only the later one, with height 6, goes out. The sync
    // values are blanked, and the damage is the server's own value, not the record's.
    VehicleSyncRecord expected = second;
    expected.nSyncValue1 = 0;
    expected.nSyncValue2 = 0;
    expected.bRespawnWatch = 0;
    expected.nDamage = m_pVehicle->GetDamage();
    std::vector<uint8_t> bytes = {151, 0x00, 0x01};
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&expected);
    // The message carries the record's memory from last byte to first, so on a little-endian
    // machine each number arrives high byte first and the fields in reverse. Reordering or padding
    // the struct changes the message.
    for (size_t i = sizeof(expected); i > 0; i--) {
        bytes.push_back(raw[i - 1]);
    }
    EXPECT_EQ(bytes, relays[0].bytes);
    std::vector<HookCall> updates = CallsOf(kEventVehicleUpdate);
    ASSERT_EQ(1u, updates.size());
    EXPECT_EQ(1, updates[0].b);
    // No new record came in, so a further frame must not raise the update again.
    At(2);
    EXPECT_EQ(1u, CallsOf(kEventVehicleUpdate).size());
}

TEST_F(VehicleProcessTest, SeatedDriversRecordRaisesTypeZeroWithoutRelay) {
    m_pVehicle->SetDriverSeat(1, VEHICLE_SEAT_SEATED);
    VehicleSyncRecord record = Record(5.0f, 0);
    m_pVehicle->ApplySync(1, &record);
    At(1);
    EXPECT_TRUE(m_World.Sent().Of(151).empty());
    std::vector<HookCall> updates = CallsOf(kEventVehicleUpdate);
    ASSERT_EQ(1u, updates.size());
    EXPECT_EQ(0, updates[0].b);
    EXPECT_EQ(1, m_World.Players().Get(1)->nSpeedSamples);
    m_pVehicle->SetDriverSeat(kNoVehiclePlayer, VEHICLE_SEAT_EMPTY);
}

// A NaN or infinite field would be stored and sent to every viewer.
TEST_F(VehicleProcessTest, NonFiniteFieldsKeepTheirValues) {
    VehicleSyncRecord good = Record(5.0f, 0);
    m_pVehicle->ApplySync(1, &good);
    VehicleSyncRecord bad = Record(6.0f, 0);
    bad.afPosition[0] = std::numeric_limits<float>::infinity();
    bad.fHealth = std::numeric_limits<float>::quiet_NaN();
    bad.afRotation[1] = std::numeric_limits<float>::quiet_NaN();
    bad.afSpeed[0] = 2.0f;
    m_pVehicle->ApplySync(1, &bad);
    EXPECT_EQ(5.0f, m_pVehicle->GetPosition()->z);
    EXPECT_EQ(750.0f, m_pVehicle->GetHealth());
    EXPECT_EQ(1.0f, m_pVehicle->GetRotation()->w);
    EXPECT_EQ(2.0f, m_pVehicle->GetSpeed()->x);
}

// The walk holds each vehicle across its step: a plugin deleting the next
// vehicle, or this one, from a callback leaves the walk whole.
TEST_F(VehicleProcessTest, CallbacksDeletingVehiclesLeaveTheWalkWhole) {
    CVehicle* second = m_World.AddVehicle(20.0f, 0.0f);
    CVehicle* third = m_World.AddVehicle(30.0f, 0.0f);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    m_World.Slots()->RespawnVehicle(3);
    m_World.Slots()->RespawnVehicle(1);
    // Set after both respawn requests, the handler still sees the events, so these are raised in
    // the frame. During the event for vehicle 3 it deletes both that vehicle and vehicle 2, and
    // the event for vehicle 1 must still follow.
    g_HookHandler = [this](const HookCall& call) {
        if (call.event == kEventVehicleRespawn && call.a == 3) {
            m_World.Slots()->DeleteVehicle(2);
            m_World.Slots()->DeleteVehicle(3);
        }
        return 1;
    };
    At(1);
    EXPECT_EQ(nullptr, m_World.Pool()->Get(2));
    EXPECT_EQ(nullptr, m_World.Pool()->Get(3));
    std::vector<HookCall> respawns = CallsOf(kEventVehicleRespawn);
    ASSERT_EQ(2u, respawns.size());
    EXPECT_EQ(1, respawns[1].a);
}

}  // namespace

// The seated player's records: the seat confirmation of the first driver or
// passenger record, what an unconfirmed record may not store, the plugins
// acting inside the enter event, the relays, and the explosions at a
// vehicle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/core/server.h"
#include "server/streaming/streamer.h"
#include "tests/bot/bot.h"
#include "tests/players/seat_world.h"

namespace {

// In recorded sends the id is the first byte, so expected byte lists start with it. The relays 149
// (driver) and 150 (passenger) appear below as plain numbers.
constexpr int kPlayerPosition = 184;
constexpr int kSyncTaken = 252;
constexpr int kSyncGiven = 253;
constexpr int kExplosion = 200;

using SeatSyncTest = SeatTest;

TEST_F(SeatSyncTest, FirstDriverRecordSeatsTheDriverAndMakesItTheSyncer) {
    // Both passes share one fixture: first the driver takes the car over from a nearby syncer,
    // then it takes a car that has none. The end of the loop body has to undo the seat and the
    // health for the second pass.
    for (bool proximitySyncer : {true, false}) {
        SCOPED_TRACE(proximitySyncer);
        if (proximitySyncer) {
            m_World.Streamer()->FindVehicleSyncer(m_pVehicle);
            // Player 0, not the viewer, must hold the car here, so that the viewer's record has
            // somebody to take it from.
            ASSERT_EQ(0, m_pVehicle->GetSyncer());
        } else {
            m_pVehicle->ClearSyncer();
        }
        // Four different bytes, so that a wrong byte order in the message to the new syncer would
        // show.
        m_pVehicle->SetDamage(0x0A0B0C0D);
        ASSERT_EQ(0, m_pViewer->RequestEnterVehicle(1, 15, 1, 18, false));
        // Cleared after the grant, so the counts below cover just what the first record causes.
        m_World.Sent().Clear();
        g_HookCalls.clear();
        DriverSyncRecord driver = SeatWorld::Driver(1, 80);
        VehicleSyncRecord vehicle = SeatWorld::VehicleAt(1.0f, 1.0f);
        m_pViewer->ProcessDriverSync(&driver, &vehicle);

        std::vector<HookCall> enters = CallsOf(kEventEnterVehicle);
        ASSERT_EQ(1u, enters.size());
        EXPECT_EQ(1, enters[0].a);
        EXPECT_EQ(0, enters[0].c);
        EXPECT_EQ(1, m_pVehicle->GetSyncer());
        EXPECT_EQ(VEHICLE_SYNC_DRIVER, m_pVehicle->GetSyncKind());
        // The taken message goes to a syncer who loses the car; with the syncer cleared there is
        // nobody to tell.
        EXPECT_EQ(proximitySyncer ? 1u : 0u, m_World.SentTo(kSyncTaken, 0).size());
        std::vector<RecordedSend> given = m_World.SentTo(kSyncGiven, 1);
        ASSERT_EQ(1u, given.size());
        // The new syncer is told the car's id and its damage, high byte first: 0x0A0B0C0D goes out
        // as 0A 0B 0C 0D.
        EXPECT_EQ(MessageBytes(kSyncGiven, {}, {1}, {0x0A, 0x0B, 0x0C, 0x0D}), given[0].bytes);
        EXPECT_EQ(80, m_pViewer->GetHealth());
        EXPECT_EQ(PLAYER_STATE_DRIVER, m_pViewer->GetState());
        EXPECT_EQ(1, m_pViewer->GetSeatedVehicleId());
        EXPECT_EQ(1.0f, m_pVehicle->GetPosition()->x);
        // The record moves the car, and the seated player's own position follows it.
        EXPECT_EQ(1.0f, m_pViewer->GetPosition()->x);
        EXPECT_EQ(2, CallsOf(kEventPlayerUpdate).back().b);
        m_pViewer->LeaveVehicle(true);
        // The record left the viewer at 80 health; back at 100, the second pass can show the
        // change again.
        m_pViewer->SetHealth(100, false);
    }
}

struct UnseatedCase {
    uint16_t vehicleId;  // 999: no such vehicle
    float z;             // where the player ends up
};

class UnseatedDriverRecordTest : public SeatTest,
                                 public ::testing::WithParamInterface<UnseatedCase> {};

// Before the seat is confirmed nothing of the record is stored: a client on
// foot naming any vehicle with health 255 only gets put back on foot.
TEST_P(UnseatedDriverRecordTest, StoresNothingAndPutsThePlayerOnFoot) {
    const UnseatedCase& c = GetParam();
    // Health, weapon, ammunition and position all differ from what the player and the car have, so
    // storing one of the checked values would make a check fail. No entry was requested, so there
    // is no seat to confirm.
    DriverSyncRecord driver = SeatWorld::Driver(c.vehicleId, 255);
    driver.nWeapon = 30;
    driver.nAmmo = 500;
    VehicleSyncRecord vehicle = SeatWorld::VehicleAt(50.0f, 0.0f);
    m_pPlayer->ProcessDriverSync(&driver, &vehicle);
    EXPECT_EQ(100, m_pPlayer->GetHealth());
    EXPECT_EQ(0, m_pPlayer->GetArmour());
    EXPECT_EQ(0, m_pPlayer->GetWeapon());
    EXPECT_EQ(2.0f, m_pPlayer->GetPosition()->x);
    EXPECT_EQ(c.z, m_pPlayer->GetPosition()->z);
    EXPECT_EQ(0.0f, m_pVehicle->GetPosition()->x);
    EXPECT_EQ(PLAYER_STATE_ON_FOOT, m_pPlayer->GetState());
    // The player is not just ignored: the position message puts the client back on foot where the
    // server has it.
    EXPECT_FALSE(m_World.SentTo(kPlayerPosition, 0).empty());
    EXPECT_TRUE(CallsOf(kEventEnterVehicle).empty());
}

// With a vehicle that exists the player ends up at z = 2, with an unknown one at z = 0; x stays 2
// in both cases.
INSTANTIATE_TEST_SUITE_P(Records, UnseatedDriverRecordTest,
                         ::testing::Values(UnseatedCase{1, 2.0f}, UnseatedCase{999, 0.0f}));

struct RepeatedResetCase {
    bool passenger;  // a passenger removed from its seat, else a driver of no car of its own
    float raise;     // above where the first reset started
};

class RepeatedSeatResetTest : public SeatTest,
                              public ::testing::WithParamInterface<RepeatedResetCase> {};

// A client that keeps sending records for a seat it does not hold is put
// back on foot for each, at the same height as the first time, not ever
// higher; once it stands elsewhere, the next reset starts from there.
TEST_P(RepeatedSeatResetTest, EachFailedRecordResetsToTheSameHeight) {
    const RepeatedResetCase& c = GetParam();
    PassengerSyncRecord passenger = {1, 60, 5, 2};
    DriverSyncRecord driver = SeatWorld::Driver(1, 80);
    VehicleSyncRecord vehicle = SeatWorld::VehicleAt(0.0f, 0.0f);
    auto sendRecord = [&] {
        if (c.passenger) {
            m_pPlayer->ProcessPassengerSync(&passenger);
        } else {
            m_pPlayer->ProcessDriverSync(&driver, &vehicle);
        }
    };
    if (c.passenger) {
        ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 16, 2, 17, false));
        m_pPlayer->ProcessPassengerSync(&passenger);
        ASSERT_EQ(VEHICLE_ENTRY_SEATED, m_pPlayer->GetVehicleState());
        ASSERT_EQ(1, m_World.Slots()->RemovePlayerFromVehicle(0));
        // The seat was the vehicle's; the grant has run out.
        SeatWorld::s_nTick += 3000;
        m_World.Frame(SeatWorld::s_nTick);
    }
    CVector start = m_pPlayer->GetPositionCopy();
    m_World.Sent().Clear();
    constexpr int kRecords = 20;
    for (int i = 0; i < kRecords; i++) {
        sendRecord();
        ASSERT_EQ(start.z + c.raise, m_pPlayer->GetPosition()->z) << "record " << i;
        EXPECT_EQ(start.x, m_pPlayer->GetPosition()->x);
    }
    EXPECT_EQ(static_cast<size_t>(kRecords), m_World.SentTo(kPlayerPosition, 0).size());
    EXPECT_EQ(PLAYER_STATE_ON_FOOT, m_pPlayer->GetState());
    m_pPlayer->SetPosition(7.0f, 0.0f, 1.0f, false);
    sendRecord();
    EXPECT_EQ(7.0f, m_pPlayer->GetPosition()->x);
    EXPECT_EQ(1.0f + c.raise, m_pPlayer->GetPosition()->z);
}

INSTANTIATE_TEST_SUITE_P(Records, RepeatedSeatResetTest,
                         ::testing::Values(RepeatedResetCase{false, 2.0f},
                                           RepeatedResetCase{true, 4.0f}));

TEST_F(SeatSyncTest, DuringAGrantOtherRecordsAreDroppedWithoutAReset) {
    // A second real car, so the driver record names a vehicle that exists but is not the one
    // granted.
    CVehicle* other = m_World.AddVehicle(130, 3.0f, 0.0f);
    ASSERT_NE(other, nullptr);
    // This request grants the seat that passenger records call 2, as the next test shows.
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 16, 2, 17, false));
    m_World.Sent().Clear();
    DriverSyncRecord driver = SeatWorld::Driver(other->GetId(), 90);
    VehicleSyncRecord vehicle = SeatWorld::VehicleAt(0.0f, 0.0f);
    m_pPlayer->ProcessDriverSync(&driver, &vehicle);
    // The right vehicle with the wrong seat: 0 is the driver's, and neither 9 nor 1 is the granted
    // 2.
    for (uint8_t seat : {0, 9, 1}) {
        PassengerSyncRecord passenger = {1, 90, 0, seat};
        m_pPlayer->ProcessPassengerSync(&passenger);
    }
    // A record without a grant is answered with a position message; during a grant that reset
    // would break off an entry still under way. So nothing is sent, and the state stays at
    // entering for the right record to confirm.
    EXPECT_TRUE(m_World.Sent().Sent().empty());
    EXPECT_EQ(VEHICLE_ENTRY_ENTERING, m_pPlayer->GetVehicleState());
    EXPECT_EQ(100, m_pPlayer->GetHealth());
}

TEST_F(SeatSyncTest, FirstPassengerRecordSeatsThePassenger) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 16, 2, 17, false));
    // Vehicle 1, health 60, weapon 5, seat 2.
    PassengerSyncRecord record = {1, 60, 5, 2};
    m_pPlayer->ProcessPassengerSync(&record);
    EXPECT_EQ(VEHICLE_ENTRY_SEATED, m_pPlayer->GetVehicleState());
    // Passenger seat states count from 0 while the record counts passenger seats from 1, so seat 2
    // is index 1.
    EXPECT_EQ(VEHICLE_SEAT_SEATED, m_pVehicle->GetPassengerSeatState(1));
    EXPECT_EQ(0, m_pVehicle->GetEntryClaimState(1));
    // With no driver in the car the seated passenger syncs it, and the kind tells this apart from
    // a player merely standing near.
    EXPECT_EQ(VEHICLE_SYNC_PASSENGER, m_pVehicle->GetSyncKind());
    EXPECT_EQ(0, m_pVehicle->GetSyncer());
    std::vector<HookCall> enters = CallsOf(kEventEnterVehicle);
    ASSERT_EQ(1u, enters.size());
    EXPECT_EQ(2, enters[0].c);
    EXPECT_EQ(60, m_pPlayer->GetHealth());
    EXPECT_EQ(PLAYER_STATE_PASSENGER, m_pPlayer->GetState());
}

// A passenger's seat does not take the vehicle from its seated driver: the
// driver stays the syncer, and its records keep moving the car for the
// viewers.
TEST_F(SeatSyncTest, APassengerBoardingBesideADriverLeavesTheDriverSyncing) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    DriverSyncRecord driver = SeatWorld::Driver(1, 80);
    VehicleSyncRecord vehicle = SeatWorld::VehicleAt(1.0f, 0.0f);
    m_pPlayer->ProcessDriverSync(&driver, &vehicle);
    ASSERT_EQ(0, m_pVehicle->GetSyncer());
    ASSERT_EQ(0, m_pViewer->RequestEnterVehicle(1, 16, 2, 17, false));
    m_World.Sent().Clear();
    PassengerSyncRecord passenger = {1, 60, 5, 2};
    m_pViewer->ProcessPassengerSync(&passenger);
    ASSERT_EQ(VEHICLE_ENTRY_SEATED, m_pViewer->GetVehicleState());
    EXPECT_EQ(0, m_pVehicle->GetSyncer());
    EXPECT_EQ(VEHICLE_SYNC_DRIVER, m_pVehicle->GetSyncKind());
    EXPECT_TRUE(m_World.Sent().Of(kSyncTaken).empty());
    EXPECT_TRUE(m_World.Sent().Of(kSyncGiven).empty());

    vehicle = SeatWorld::VehicleAt(3.0f, 0.0f);
    m_pPlayer->ProcessDriverSync(&driver, &vehicle);
    EXPECT_EQ(3.0f, m_pVehicle->GetPosition()->x);
    m_World.Frame(SeatWorld::s_nTick);
    std::vector<RecordedSend> relays = m_World.SentTo(149, m_pViewer->GetId());
    ASSERT_EQ(1u, relays.size());
    // The vehicle record ends the relay; its first field, x, comes last.
    std::vector<uint8_t> tail(relays[0].bytes.end() - 4, relays[0].bytes.end());
    EXPECT_EQ(std::vector<uint8_t>({0x40, 0x40, 0x00, 0x00}), tail);  // 3.0f
}

struct DriverKeyCase {
    bool playerFlag0040;
    bool playerFlag0002;
    bool worldFlag0040;
    uint16_t storedKeys;
};

class DriverKeyTest : public SeatTest, public ::testing::WithParamInterface<DriverKeyCase> {};

// A driver keeps key bit 0x0200 only while its flags 0x0040 and 0x0002 are
// both set and the server's world flag 0x0040 is clear.
TEST_P(DriverKeyTest, TheGuardedKeyBitFollowsThePlayerAndWorldFlags) {
    const DriverKeyCase& c = GetParam();
    m_pPlayer->SetFlag(0x0040, c.playerFlag0040);
    m_pPlayer->SetFlag(0x0002, c.playerFlag0002);
    m_World.Slots()->SetWorldFlag0040(c.worldFlag0040 ? 1 : 0);
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    DriverSyncRecord driver = SeatWorld::Driver(1, 80);
    driver.nKeys = 0x0201;
    VehicleSyncRecord vehicle = SeatWorld::VehicleAt(1.0f, 0.0f);
    m_pPlayer->ProcessDriverSync(&driver, &vehicle);
    ASSERT_EQ(PLAYER_STATE_DRIVER, m_pPlayer->GetState());
    EXPECT_EQ(c.storedKeys, m_pPlayer->GetKeys());
}

INSTANTIATE_TEST_SUITE_P(Flags, DriverKeyTest,
                         ::testing::Values(DriverKeyCase{true, true, false, 0x0201},
                                           DriverKeyCase{false, true, false, 0x0001},
                                           DriverKeyCase{true, false, false, 0x0001},
                                           DriverKeyCase{true, true, true, 0x0001}));

// The two acts differ in what is left: after an ejection the car still exists, after a deletion
// the pointer to it is no longer valid.
enum PluginAct { EJECTS, DELETES };

struct EnterEventCase {
    bool driver;
    PluginAct act;
};

class EnterEventTest : public SeatTest, public ::testing::WithParamInterface<EnterEventCase> {};

// A plugin that takes the player out or deletes the vehicle inside the
// enter event has the last word, and the record is not stored.
TEST_P(EnterEventTest, PluginActingInsideTheEnterEventIsNotOverridden) {
    const EnterEventCase& c = GetParam();
    // The passenger request with 11, 4, 17 grants the seat that the record below calls 1. In both
    // cases the seat must be granted, or no enter event would be raised.
    ASSERT_EQ(0, c.driver ? m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false)
                          : m_pPlayer->RequestEnterVehicle(1, 11, 4, 17, false));
    // The handler runs in the middle of ProcessDriverSync or ProcessPassengerSync, so after the
    // event these can't rely on the seat or the vehicle they had before it. The case is captured
    // by copy.
    g_HookHandler = [this, c](const HookCall& call) {
        if (call.event == kEventEnterVehicle) {
            if (c.act == EJECTS) {
                m_World.Slots()->RemovePlayerFromVehicle(0);
            } else {
                m_World.Slots()->DeleteVehicle(1);
            }
        }
        return 1;
    };
    if (c.driver) {
        DriverSyncRecord driver = SeatWorld::Driver(1, 30);
        VehicleSyncRecord vehicle = SeatWorld::VehicleAt(1.0f, 1.0f);
        m_pPlayer->ProcessDriverSync(&driver, &vehicle);
    } else {
        PassengerSyncRecord passenger = {1, 30, 0, 1};
        m_pPlayer->ProcessPassengerSync(&passenger);
    }
    // The records carry health 30; still 100 means the rest of the record was dropped after the
    // event.
    EXPECT_EQ(100, m_pPlayer->GetHealth());
    EXPECT_EQ(VEHICLE_ENTRY_NONE, m_pPlayer->GetVehicleState());
    EXPECT_EQ(PLAYER_STATE_ON_FOOT, m_pPlayer->GetState());
    // Looked up again by id, because m_pVehicle dangles once the handler has deleted the car.
    CVehicle* vehicle = m_World.Vehicles()->Get(1);
    EXPECT_EQ(c.act == DELETES, vehicle == nullptr);
    if (vehicle != nullptr) {
        // Nobody sits in it: at most a player nearby syncs it.
        uint32_t kind = vehicle->GetSyncKind();
        EXPECT_TRUE(kind == VEHICLE_SYNC_NOBODY || kind == VEHICLE_SYNC_PROXIMITY) << kind;
        EXPECT_EQ(0.0f, vehicle->GetPosition()->x);
    }
}

INSTANTIATE_TEST_SUITE_P(Acts, EnterEventTest,
                         ::testing::Values(EnterEventCase{true, EJECTS},
                                           EnterEventCase{true, DELETES},
                                           EnterEventCase{false, EJECTS},
                                           EnterEventCase{false, DELETES}));

TEST_F(SeatSyncTest, PluginDeletingTheVehicleInsideTheExitEvent) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    // Seats the player directly, without a driver record, so the handler set next sees just what
    // leaving causes.
    ASSERT_TRUE(m_pPlayer->ConfirmDriverSeat(m_pVehicle));
    g_HookHandler = [this](const HookCall& call) {
        if (call.event == kEventExitVehicle) {
            m_World.Slots()->DeleteVehicle(1);
        }
        return 1;
    };
    m_pPlayer->LeaveVehicle(true);
    EXPECT_EQ(nullptr, m_World.Vehicles()->Get(1));
    // Deleting a vehicle also has to deal with its occupants. The player is already leaving when
    // the handler does it, so a second exit event must not follow.
    EXPECT_EQ(1u, CallsOf(kEventExitVehicle).size());
}

TEST_F(SeatSyncTest, DriverRelayGoesOnlyToViewersThatHaveTheVehicle) {
    CPlayer* blind = m_World.AddPlayer(2, 6.0f, 0.0f);
    ASSERT_NE(blind, nullptr);
    // Out before anybody sits in it: a viewer of an occupant keeps the car.
    m_World.Streamer()->Kind<CVehicle>().StreamOutFor(blind, m_pVehicle);
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    DriverSyncRecord driver = SeatWorld::Driver(1, 80);
    driver.nKeys = 0x0010;
    VehicleSyncRecord vehicle = SeatWorld::VehicleAt(1.0f, 1.0f);
    vehicle.nSyncValue1 = 0x01020304;
    m_pPlayer->ProcessDriverSync(&driver, &vehicle);
    ASSERT_FALSE(m_World.Streamer()->Kind<CVehicle>().IsStreamed(2, 1));
    ASSERT_TRUE(m_World.Streamer()->IsPlayerStreamed(2, 0));
    m_World.Sent().Clear();
    m_World.Frame(1);

    std::vector<RecordedSend> relays = m_World.Sent().Of(149);
    ASSERT_EQ(1u, relays.size());
    EXPECT_EQ(1, relays[0].nPlayerIndex);
    std::vector<uint8_t> expected = {149, 0};
    DriverSyncRecord own = {0x0010, 1, 0, 80, 7, 0};
    VehicleSyncRecord state;
    m_pVehicle->FillSyncRecord(&state);
    // Copied out: the record is packed, its fields are not aligned.
    uint32_t syncValue1 = state.nSyncValue1;
    EXPECT_EQ(0x01020304u, syncValue1);
    PutBlock(&expected, own);
    PutBlock(&expected, state);
    EXPECT_EQ(expected, relays[0].bytes);
}

// The relay reads the seated vehicle when it goes out: once the vehicle is
// gone there is nothing to relay, not a record of vehicle 0 at the origin.
TEST_F(SeatSyncTest, NoSeatedRelayForADeletedVehicle) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 11, 4, 17, false));
    PassengerSyncRecord passenger = {1, 30, 0, 1};
    m_pPlayer->ProcessPassengerSync(&passenger);
    m_World.Frame(1);
    std::vector<RecordedSend> relays = m_World.SentTo(150, 1);
    ASSERT_EQ(1u, relays.size());
    // Message id, player 0, vehicle 1 with the low byte first (1, 0), health 30, weapon 0, seat 1.
    EXPECT_EQ(std::vector<uint8_t>({150, 0, 1, 0, 30, 0, 1}), relays[0].bytes);
    // A new record makes another relay due. The car is deleted before the frame that would send
    // it, so the relay has to notice that the vehicle is gone.
    m_pPlayer->ProcessPassengerSync(&passenger);
    m_World.Slots()->DeleteVehicle(1);
    m_World.Sent().Clear();
    m_World.Frame(2);
    EXPECT_TRUE(m_World.Sent().Of(150).empty());
}

struct ExplosionFields {
    uint8_t type;
    float x, y, z;
    uint32_t key;
    uint8_t flag;
    uint16_t vehicleId;
};

ExplosionFields ReadExplosion(const std::vector<uint8_t>& bytes) {
    // Skips the message id. Each read moves the reader on, so the order of the statements below is
    // the layout of the message: 1 + 12 + 4 + 1 + 2 = 20 bytes.
    Bytes payload(bytes.begin() + 1, bytes.end());
    PayloadReader reader(payload);
    ExplosionFields out;
    out.type = reader.U8();
    out.x = reader.F32();
    out.y = reader.F32();
    out.z = reader.F32();
    out.key = reader.U32();
    out.flag = reader.U8();
    out.vehicleId = reader.U16();
    return out;
}

// Those who have the vehicle get the offset and its id; those who do not,
// the point in the world, the offset turned by the vehicle's rotation.
TEST_F(SeatSyncTest, VehicleExplosionByWhetherTheVehicleIsStreamed) {
    const float half = 0.70710678f;
    m_pVehicle->SetRotation(0.0f, 0.0f, half, half, false);
    m_World.Streamer()->Kind<CVehicle>().StreamOutFor(m_pViewer, m_pVehicle);
    ASSERT_NE(m_World.AddPlayer(2, 400.0f, 0.0f), nullptr);
    m_World.Sent().Clear();
    m_World.Host().Server()->CreateVehicleExplosion(m_pVehicle, 2, 1.0f, 0.0f, 3.0f, m_pPlayer);

    ASSERT_EQ(2u, m_World.Sent().Of(kExplosion).size());
    ExplosionFields streamed = ReadExplosion(m_World.SentTo(kExplosion, 0)[0].bytes);
    EXPECT_EQ(2, streamed.type);
    EXPECT_EQ(1.0f, streamed.x);
    EXPECT_EQ(3.0f, streamed.z);
    EXPECT_EQ(1, streamed.vehicleId);
    EXPECT_EQ(m_pPlayer->GetKey(), streamed.key);
    EXPECT_EQ(0, streamed.flag);
    ExplosionFields world = ReadExplosion(m_World.SentTo(kExplosion, 1)[0].bytes);
    EXPECT_NEAR(0.0f, world.x, 1e-5f);
    EXPECT_NEAR(1.0f, world.y, 1e-5f);
    EXPECT_EQ(3.0f, world.z);
    EXPECT_EQ(0, world.vehicleId);
}

TEST_F(SeatSyncTest, HitOnAVehicleExplodesOnlyWhenTheReporterHasIt) {
    m_World.Streamer()->Kind<CVehicle>().StreamOutFor(m_pPlayer, m_pVehicle);
    m_pPlayer->ExplodeAtVehicle(1, 0, 0.0f, 0.0f, 0.0f);
    m_pPlayer->ExplodeAtVehicle(999, 0, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(m_World.Sent().Of(kExplosion).empty());
    m_pViewer->ExplodeAtVehicle(1, 1, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(2u, m_World.Sent().Of(kExplosion).size());
}

TEST_F(SeatSyncTest, StandingVehicleAndRemovalSlots) {
    EXPECT_EQ(-1, m_World.Slots()->GetPlayerStandingVehicle(0));
    OnFootSyncRecord onFoot = MakeEmptyOnFootRecord();
    onFoot.nStandingOn = 1;
    m_pPlayer->ProcessOnFootSync(&onFoot, true);
    EXPECT_EQ(1, m_World.Slots()->GetPlayerStandingVehicle(0));
    // A value that names no vehicle here: the slot gives -1, as it does for a player standing on
    // nothing and for the empty player slot 50.
    onFoot.nStandingOn = 1006;
    m_pPlayer->ProcessOnFootSync(&onFoot, true);
    EXPECT_EQ(-1, m_World.Slots()->GetPlayerStandingVehicle(0));
    EXPECT_EQ(-1, m_World.Slots()->GetPlayerStandingVehicle(50));
    EXPECT_EQ(0, m_World.Slots()->RemovePlayerFromVehicle(0));
    // The seat is granted but not confirmed. Removal works in this state too, and it frees the
    // driver's place on the car.
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    m_World.Sent().Clear();
    EXPECT_EQ(1, m_World.Slots()->RemovePlayerFromVehicle(0));
    EXPECT_EQ(1u, m_World.SentTo(kPlayerPosition, 0).size());
    EXPECT_EQ(VEHICLE_ENTRY_NONE, m_pPlayer->GetVehicleState());
    EXPECT_EQ(kNoVehiclePlayer, m_pVehicle->GetDriver());
}

// A plugin moving the vehicle with removeOccupants: each occupant is sent
// its own position and leaves, with the exit event; without send nobody
// leaves.
TEST_F(SeatSyncTest, VehicleMovedWithRemoveOccupantsEjectsThem) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    ASSERT_TRUE(m_pPlayer->ConfirmDriverSeat(m_pVehicle));
    // The car moves, but nothing is sent, so the driver keeps the seat. The slot call below does
    // send, and there the driver leaves.
    m_pVehicle->SetPosition(5.0f, 0.0f, 0.0f, true, false);
    EXPECT_EQ(VEHICLE_ENTRY_SEATED, m_pPlayer->GetVehicleState());
    m_World.Sent().Clear();
    ASSERT_EQ(1, m_World.Slots()->SetVehiclePosition(1, 6.0f, 0.0f, 0.0f, 1));
    EXPECT_EQ(VEHICLE_ENTRY_NONE, m_pPlayer->GetVehicleState());
    EXPECT_EQ(1u, m_World.SentTo(kPlayerPosition, 0).size());
    EXPECT_EQ(1u, CallsOf(kEventExitVehicle).size());
    EXPECT_EQ(6.0f, m_pVehicle->GetPosition()->x);
}

TEST_F(SeatSyncTest, RespawnAndExplodeSlots) {
    // An unknown vehicle id gives 0, a call that was carried out gives 1.
    EXPECT_EQ(0, m_World.Slots()->RespawnVehicle(999));
    EXPECT_EQ(0, m_World.Slots()->ExplodeVehicle(999));
    EXPECT_EQ(1, m_World.Slots()->ExplodeVehicle(1));
    EXPECT_TRUE(m_pVehicle->IsWrecked());
    // A wreck refuses entry.
    EXPECT_EQ(2, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    EXPECT_EQ(1, m_World.Slots()->RespawnVehicle(1));
    EXPECT_FALSE(m_pVehicle->IsWrecked());
    // One respawn raises the sequence to 1. Records for the unoccupied car have to carry the
    // current value, which is how those from before a respawn are told apart.
    EXPECT_EQ(1, m_pVehicle->GetSpawnSequence());
}

}  // namespace

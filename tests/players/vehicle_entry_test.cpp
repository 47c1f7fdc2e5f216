// Entering a vehicle: the entry codes of each category and the refusal each
// failing test gives, the grant and who is told of it, the plugins' part,
// the deadlines, and a plugin's seat operation.
#include <gtest/gtest.h>

#include <vector>

#include "server/streaming/streamer.h"
#include "tests/players/seat_world.h"

namespace {

// A granted request shows up as kNotice and gives the asking player no kReply; a refused one gives
// it a single kReply and sends no kNotice to anyone.
constexpr int kNotice = 162;
constexpr int kReply = 163;

// What Arrange does to the world between adding the vehicle and making the request. MISSING has no
// step there: the test asks for an id that no vehicle has.
enum Setup {
    NONE,
    DRIVER_ENTERING,  // another player claims entry point 0 and the driver seat
    DRIVER_SEATED,    // another player sits in the driver seat
    FRONT_PASSENGER,  // another player claims entry point 2 and passenger seat 0
    LOCKED,
    WRECKED,
    FAR_AWAY,  // not streamed in for the player
    MISSING,
    NOT_SPAWNED,
};

// One request and the code it must give. The bytes a, b and role go to RequestEnterVehicle
// unchanged, and how they are read depends on the category of the model. Code 0 means granted.
struct EntryCase {
    int32_t model;
    Setup setup;
    uint8_t a, b, role;
    bool serverInitiated;
    uint8_t code;
};

// Writes the other player's seat and claim straight into the vehicle, with no request made by
// player 1, so that player's own entry state stays as it was. The vehicle must already be streamed
// in for the player, or FAR_AWAY would have nothing to undo.
void Arrange(SeatWorld* world, CPlayer* player, CVehicle* vehicle, Setup setup) {
    const uint8_t other = 1;
    switch (setup) {
        case DRIVER_ENTERING:
            // Entry point and seat are two separate obstacles. With the point claimed as well,
            // {130, 15, 1, 18} is refused with 8, the code for the entry point, and not with 9,
            // the code for the seat.
            vehicle->SetEntryClaim(0, 2, other);
            vehicle->SetDriverSeat(other, VEHICLE_SEAT_ENTERING);
            break;
        case DRIVER_SEATED:
            // No entry point is claimed here, so the seat itself has to cause the refusal: 9 for
            // model 130, 15 for 166 and 20 for 136.
            vehicle->SetDriverSeat(other, VEHICLE_SEAT_SEATED);
            break;
        case FRONT_PASSENGER:
            vehicle->SetEntryClaim(2, 2, other);
            vehicle->SetPassengerSeat(0, other, VEHICLE_SEAT_ENTERING);
            break;
        case LOCKED:
            vehicle->SetLocked(1);
            break;
        case WRECKED:
            vehicle->Kill(-1, true);
            break;
        case FAR_AWAY:
            // The vehicle keeps its position and just stops being streamed to this player. That
            // refuses the player's own request with 2, while the same request with serverInitiated
            // set is granted.
            world->Streamer()->Kind<CVehicle>().StreamOutFor(player, vehicle);
            break;
        case NOT_SPAWNED:
            player->ClearSpawned();
            break;
        default:
            break;
    }
}

// Holds no state: each row builds its own SeatWorld in the test body, so claims and locks from one
// row cannot reach the next.
class EntryCodeTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryCodeTest, RequestAnswersItsCode) {
    const EntryCase& c = GetParam();
    SeatWorld world;
    CPlayer* player = world.AddPlayer(0, 2.0f, 0.0f);
    ASSERT_NE(world.AddPlayer(1, 200.0f, 0.0f), nullptr);
    CVehicle* vehicle = world.AddVehicle(c.model, 0.0f, 0.0f);
    ASSERT_NE(vehicle, nullptr);
    // Without this check, a code 2 in the FAR_AWAY row could come from a vehicle that had never
    // been streamed in, and not from what Arrange did.
    ASSERT_TRUE(world.Streamer()->Kind<CVehicle>().IsStreamed(0, vehicle->GetId()));
    Arrange(&world, player, vehicle, c.setup);
    uint16_t vehicleId = c.setup == MISSING ? 999 : vehicle->GetId();
    // Adding players and arranging the vehicle may send messages too; clearing here makes the
    // counts below belong to the request alone.
    world.Sent().Clear();

    uint8_t code = player->RequestEnterVehicle(vehicleId, c.a, c.b, c.role, c.serverInitiated);

    EXPECT_EQ(c.code, code);
    std::vector<RecordedSend> replies = world.SentTo(kReply, 0);
    // A grant is not yet a seat: the player stays in the ENTERING state until the seat is
    // confirmed.
    if (c.code == 0) {
        EXPECT_TRUE(replies.empty());
        EXPECT_EQ(1u, world.SentTo(kNotice, 0).size());
        EXPECT_EQ(VEHICLE_ENTRY_ENTERING, player->GetVehicleState());
        return;
    }
    ASSERT_EQ(1u, replies.size());
    // The refusal echoes the id that was asked for, even 999, followed by the three request bytes,
    // with the code last. The LOCKED row of model 130 thus ends in 15, 1, 18, 50. Later tests read
    // the code as the last byte of the message.
    EXPECT_EQ(MessageBytes(kReply, {player->GetKey()}, {vehicleId}, {c.a, c.b, c.role, c.code}),
              replies[0].bytes);
    EXPECT_TRUE(world.Sent().Of(kNotice).empty());
    EXPECT_EQ(0, player->GetVehicleId());
}

// In categories 0 and 1, role 18 asks for the driver seat and 17 for a passenger seat; category 2
// takes role 0. Many refused rows change one thing in a granted one, so the code points at a
// single test: 15, 3, 18 is granted on 155 but gives 6 on 130. Passenger bytes 1, 255 are refused
// with 5 or 16 unless the server asks.
INSTANTIATE_TEST_SUITE_P(
    Codes, EntryCodeTest,
    ::testing::Values(
        // Category 0 (model 130; 155 has the second driver door).
        EntryCase{130, NONE, 15, 1, 18, false, 0}, EntryCase{130, NONE, 11, 4, 18, false, 0},
        EntryCase{130, NONE, 0, 255, 18, false, 0}, EntryCase{155, NONE, 15, 3, 18, false, 0},
        EntryCase{130, NONE, 15, 3, 18, false, 6}, EntryCase{130, NONE, 15, 2, 18, false, 6},
        EntryCase{130, NONE, 11, 5, 18, false, 6}, EntryCase{130, NONE, 20, 1, 18, false, 4},
        EntryCase{130, FRONT_PASSENGER, 11, 4, 18, false, 7},
        EntryCase{130, DRIVER_ENTERING, 15, 1, 18, false, 8},
        EntryCase{130, DRIVER_SEATED, 15, 1, 18, false, 9},
        EntryCase{130, FRONT_PASSENGER, 11, 4, 17, false, 10},
        EntryCase{130, NONE, 16, 2, 17, false, 0}, EntryCase{130, NONE, 12, 8, 17, false, 0},
        EntryCase{130, NONE, 16, 3, 17, false, 6}, EntryCase{130, NONE, 1, 255, 17, false, 5},
        EntryCase{130, NONE, 1, 255, 17, true, 0}, EntryCase{130, NONE, 0, 0, 19, false, 3},
        EntryCase{130, LOCKED, 15, 1, 18, false, 50},
        // Category 1 (model 166): no entry points, no lock.
        EntryCase{166, NONE, 0, 255, 18, false, 0}, EntryCase{166, NONE, 19, 5, 18, false, 0},
        EntryCase{166, NONE, 11, 6, 18, false, 13}, EntryCase{166, NONE, 3, 255, 18, false, 13},
        EntryCase{166, NONE, 12, 5, 18, false, 14},
        EntryCase{166, DRIVER_SEATED, 0, 255, 18, false, 15},
        EntryCase{166, NONE, 1, 255, 17, false, 16}, EntryCase{166, NONE, 1, 255, 17, true, 0},
        EntryCase{166, NONE, 11, 10, 17, false, 17}, EntryCase{166, NONE, 0, 0, 20, false, 12},
        EntryCase{166, FRONT_PASSENGER, 12, 10, 17, false, 18},
        EntryCase{166, LOCKED, 0, 255, 18, false, 0},
        // Category 2 (model 136): one seat.
        EntryCase{136, NONE, 0, 0, 0, false, 0}, EntryCase{136, NONE, 0, 0, 18, false, 19},
        EntryCase{136, DRIVER_SEATED, 0, 0, 0, false, 20},
        // Whoever asks, and for what.
        EntryCase{130, WRECKED, 15, 1, 18, false, 2}, EntryCase{130, MISSING, 15, 1, 18, false, 2},
        EntryCase{130, FAR_AWAY, 15, 1, 18, false, 2}, EntryCase{130, FAR_AWAY, 15, 1, 18, true, 0},
        EntryCase{130, NOT_SPAWNED, 15, 1, 18, false, 1}));

// The arguments of GetVehicleEntryTimeout in order, then the expected time. The rows pin that the
// claim matters by model: on 143, claim 1 gives 6000 ms and claim 2 gives 4000.
struct TimeoutCase {
    uint32_t model, claim;
    bool driver, direct;
    uint32_t ms;
};

class EntryTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

// The result is a duration, not a tick. The deadline is the tick of the request plus this value: a
// direct placement at tick 100 gets 100 + 2000 = 2100.
TEST_P(EntryTimeoutTest, DeadlineByModelDoorAndSeat) {
    const TimeoutCase& c = GetParam();
    EXPECT_EQ(c.ms, CPlayer::GetVehicleEntryTimeout(c.model, c.claim, c.driver, c.direct));
}

INSTANTIATE_TEST_SUITE_P(Timeouts, EntryTimeoutTest,
                         ::testing::Values(TimeoutCase{167, 0, true, true, 2000},
                                           TimeoutCase{167, 0, true, false, 7000},
                                           TimeoutCase{130, 2, true, false, 5000},
                                           TimeoutCase{130, 0, true, false, 4000},
                                           TimeoutCase{143, 1, false, false, 6000},
                                           TimeoutCase{143, 2, false, false, 4000},
                                           TimeoutCase{130, 3, false, false, 4000}));

using VehicleEntryTest = SeatTest;

TEST_F(VehicleEntryTest, GrantTellsTheViewersThenThePlayerWithTheChannel) {
    // The viewer gets a notice because it streams the player; if it did not, the count of two
    // below would fail for a reason that has nothing to do with the grant.
    ASSERT_TRUE(m_World.Streamer()->IsPlayerStreamed(1, 0));
    m_pVehicle->SetChannelLocked(1);
    m_World.Sent().Clear();
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    std::vector<RecordedSend> notices = m_World.Sent().Of(kNotice);
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(1, notices[0].nPlayerIndex);
    EXPECT_EQ(MessageBytes(kNotice, {m_pPlayer->GetKey()}, {1}, {15, 1, 18}), notices[0].bytes);
    EXPECT_EQ(0, notices[1].nPlayerIndex);
    // The channel byte, then one bit (set: locked) in the top of a byte.
    EXPECT_EQ(MessageBytes(kNotice, {m_pPlayer->GetKey()}, {1},
                           {15, 1, 18, m_pVehicle->GetChannel(), 0x80}),
              notices[1].bytes);
    std::vector<HookCall> requests = CallsOf(kEventRequestEnterVehicle);
    ASSERT_EQ(1u, requests.size());
    // The third value of the event is 0 for the driver seat, which is why passenger seats are
    // counted from 1 there.
    EXPECT_EQ(0, requests[0].c);
    // Player indexes start at 0, so 0 here names m_pPlayer. A free seat reads kNoVehiclePlayer,
    // whereas for vehicle ids 0 does mean none.
    EXPECT_EQ(0, m_pVehicle->GetDriver());
    EXPECT_EQ(0, m_pVehicle->GetEntryClaimant(0));
    EXPECT_TRUE(m_pPlayer->IsEntryGranted());
}

// Bytes 16, 2 with role 17 lead to entry point 1 and passenger seat 1, which the event reports as
// 1 + 1 = 2.
TEST_F(VehicleEntryTest, PassengerRequestEventCarriesTheSeatPlusOne) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 16, 2, 17, false));
    EXPECT_EQ(2, CallsOf(kEventRequestEnterVehicle)[0].c);
    EXPECT_EQ(1, m_pPlayer->GetPassengerSeat());
    EXPECT_EQ(0, m_pVehicle->GetEntryClaimant(1));
}

TEST_F(VehicleEntryTest, PluginRefusalGivesSeventyAndFreesTheSeat) {
    // Returning 0 refuses the request event; the other events get 1, so nothing else is held up by
    // the handler.
    g_HookHandler = [](const HookCall& call) {
        return call.event == kEventRequestEnterVehicle ? 0 : 1;
    };
    EXPECT_EQ(70, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    EXPECT_EQ(70, m_World.SentTo(kReply, 0)[0].bytes.back());
    EXPECT_EQ(kNoVehiclePlayer, m_pVehicle->GetDriver());
    EXPECT_EQ(0, m_pVehicle->GetEntryClaimState(0));
    EXPECT_EQ(0, m_pPlayer->GetVehicleId());
    EXPECT_FALSE(m_pPlayer->IsEntryGranted());
    // The player was never confirmed in the seat, so the withdrawn entry is not reported as an
    // exit.
    EXPECT_TRUE(CallsOf(kEventExitVehicle).empty());
}

// A plugin that deletes the vehicle, or takes the player out, inside the
// request event: refused with 70, nothing touched afterwards.
TEST_F(VehicleEntryTest, PluginDeletingOrEjectingInsideTheRequestGivesSeventy) {
    for (bool deletes : {true, false}) {
        // Each turn needs a new vehicle, since the first turn deletes its own. From then on the
        // pointer must not be used, so the handler and the checks go by the id.
        CVehicle* vehicle = m_World.AddVehicle(130, 0.0f, 0.0f);
        ASSERT_NE(vehicle, nullptr);
        uint16_t id = vehicle->GetId();
        g_HookHandler = [this, deletes, id](const HookCall& call) {
            if (call.event == kEventRequestEnterVehicle) {
                if (deletes) {
                    m_World.Slots()->DeleteVehicle(id);
                } else {
                    m_World.Slots()->RemovePlayerFromVehicle(0);
                }
            }
            return 1;
        };
        EXPECT_EQ(70, m_pPlayer->RequestEnterVehicle(id, 15, 1, 18, false));
        EXPECT_EQ(0, m_pPlayer->GetVehicleId());
        EXPECT_FALSE(m_pPlayer->IsEntryGranted());
        // Deleting must remove the vehicle from the pool, while taking the player out must leave
        // it there.
        EXPECT_EQ(deletes, m_World.Vehicles()->Get(id) == nullptr);
        g_HookHandler = nullptr;
    }
}

// Bytes 15, 1 on model 130 claim entry point 0 for the driver, which allows 4000 ms: asked at tick
// 1000, the deadline is 5000. The seat is still held at 5000 and free at 5001. The grant runs out
// sooner, past 1000 + 2000, so it is gone at 3001 while the seat is still reserved.
TEST_F(VehicleEntryTest, UnconfirmedSeatIsGivenBackSilentlyAtTheDeadline) {
    SeatWorld::s_nTick = 1000;
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    m_World.Frame(3001);
    EXPECT_FALSE(m_pPlayer->IsEntryGranted());
    m_World.Frame(5000);
    EXPECT_EQ(0, m_pVehicle->GetDriver());
    m_World.Frame(5001);
    EXPECT_EQ(kNoVehiclePlayer, m_pVehicle->GetDriver());
    EXPECT_EQ(0, m_pVehicle->GetEntryClaimState(0));
    EXPECT_EQ(VEHICLE_ENTRY_NONE, m_pPlayer->GetVehicleState());
    EXPECT_TRUE(CallsOf(kEventExitVehicle).empty());
}

// The old seat is given up before the new request is judged. Vehicle 999 does not exist and the
// answer is 2, yet the player has already left vehicle 1 and the exit event has been raised.
TEST_F(VehicleEntryTest, RequestWhileSeatedLeavesTheOldVehicleEvenWhenRefused) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    // The seat has to be confirmed for this test, because giving back an unconfirmed one raises no
    // exit event.
    ASSERT_TRUE(m_pPlayer->ConfirmDriverSeat(m_pVehicle));
    EXPECT_EQ(2, m_pPlayer->RequestEnterVehicle(999, 15, 1, 18, false));
    std::vector<HookCall> exits = CallsOf(kEventExitVehicle);
    ASSERT_EQ(1u, exits.size());
    EXPECT_EQ(1, exits[0].b);
    EXPECT_EQ(kNoVehiclePlayer, m_pVehicle->GetDriver());
}

// A death takes the player out of its seat before the plugins hear of it:
// the exit event comes first, and in the death event the seat is free.
TEST_F(VehicleEntryTest, ADeathWhileSeatedLeavesTheVehicleFirst) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    ASSERT_TRUE(m_pPlayer->ConfirmDriverSeat(m_pVehicle));
    // Starts as the player's own index, so the check below fails both when the death event never
    // comes and when the seat is still taken during it.
    uint8_t driverAtDeath = 0;
    g_HookHandler = [this, &driverAtDeath](const HookCall& call) {
        if (call.event == kEventDeath) {
            driverAtDeath = m_pVehicle->GetDriver();
        }
        return 1;
    };
    // Drops the calls made by the request, so that the order below is made up of what OnDeath
    // raises.
    g_HookCalls.clear();
    m_pPlayer->OnDeath(NO_KILLER, 0, 0);
    std::vector<int32_t> order;
    for (const HookCall& call : g_HookCalls) {
        if (call.event == kEventExitVehicle || call.event == kEventDeath) {
            order.push_back(call.event);
        }
    }
    EXPECT_EQ(std::vector<int32_t>({kEventExitVehicle, kEventDeath}), order);
    EXPECT_EQ(kNoVehiclePlayer, driverAtDeath);
    EXPECT_EQ(VEHICLE_SEAT_EMPTY, m_pVehicle->GetDriverSeatState());
    EXPECT_EQ(0, m_pPlayer->GetVehicleId());
}

TEST_F(VehicleEntryTest, PutInVehicleNeedsMakeRoomForATakenDriverSeat) {
    ASSERT_EQ(0, m_pViewer->RequestEnterVehicle(1, 15, 1, 18, false));
    ASSERT_TRUE(m_pViewer->ConfirmDriverSeat(m_pVehicle));
    // An answer of 0 does not mean the player was seated. With the fourth argument 0, a taken
    // driver seat stays with its holder, player 1, and 0 is still returned, so the seat itself has
    // to be checked.
    EXPECT_EQ(0, m_World.Slots()->PutPlayerInVehicle(0, 1, 0, 0, 0));
    EXPECT_EQ(1, m_pVehicle->GetDriver());
    EXPECT_EQ(0, m_World.Slots()->PutPlayerInVehicle(0, 1, 0, 1, 1));
    // The driver who makes room leaves with an exit event and ends with no vehicle state, before
    // the seat goes to player 0.
    EXPECT_EQ(1u, CallsOf(kEventExitVehicle).size());
    EXPECT_EQ(0, m_pVehicle->GetDriver());
    EXPECT_EQ(VEHICLE_ENTRY_NONE, m_pViewer->GetVehicleState());
}

TEST_F(VehicleEntryTest, PutInVehicleAnswersTheNegatedCode) {
    // Just the entry point is taken and the driver seat is free, so making room does not help:
    // entry code 8 comes back as -8.
    m_pVehicle->SetEntryClaim(0, 2, 7);
    EXPECT_EQ(-8, m_World.Slots()->PutPlayerInVehicle(0, 1, 0, 1, 0));
    EXPECT_EQ(0, m_World.Slots()->PutPlayerInVehicle(0, 1, 4, 0, 0));
    // A direct passenger placement, only for the server, with a 2000 ms
    // deadline.
    SeatWorld::s_nTick = 100;
    // Seat numbers here count the driver as 0, so seat 2 is passenger seat 1.
    EXPECT_EQ(0, m_World.Slots()->PutPlayerInVehicle(0, 1, 2, 0, 1));
    EXPECT_EQ(1, m_pPlayer->GetPassengerSeat());
    EXPECT_EQ(2100u, m_pPlayer->GetEntryDeadline());
}

// The exit event of the old vehicle may delete the new one: it is held
// across the whole operation.
TEST_F(VehicleEntryTest, PluginDeletingTheNewVehicleInsideTheExitEvent) {
    // The fixture's vehicle has id 1, so this one gets id 2, the number the handler deletes.
    CVehicle* second = m_World.AddVehicle(130, 5.0f, 0.0f);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    ASSERT_TRUE(m_pPlayer->ConfirmDriverSeat(m_pVehicle));
    g_HookHandler = [this](const HookCall& call) {
        if (call.event == kEventExitVehicle) {
            m_World.Slots()->DeleteVehicle(2);
        }
        return 1;
    };
    // The vehicle exists when the call starts and is gone after the exit event, so the answer is
    // that of a missing vehicle, code 2 negated.
    EXPECT_EQ(-2, m_World.Slots()->PutPlayerInVehicle(0, 2, 0, 0, 0));
    EXPECT_EQ(nullptr, m_World.Vehicles()->Get(2));
    EXPECT_EQ(0, m_pPlayer->GetVehicleId());
}

// A plugin that seats the player elsewhere from the exit event of the vehicle
// the request leaves: that seat stands, and the request ends with 70
// without touching the vehicle it asked for.
TEST_F(VehicleEntryTest, APluginSeatingThePlayerFromTheExitEventEndsTheRequest) {
    CVehicle* asked = m_World.AddVehicle(130, 5.0f, 0.0f);
    CVehicle* placed = m_World.AddVehicle(130, -5.0f, 0.0f);
    ASSERT_NE(asked, nullptr);
    ASSERT_NE(placed, nullptr);
    // A player's own request for a vehicle it does not stream is refused with 2, which would hide
    // the 70 this test is about.
    m_World.Streamer()->Kind<CVehicle>().StreamInFor(m_pPlayer, asked);
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    ASSERT_TRUE(m_pPlayer->ConfirmDriverSeat(m_pVehicle));
    uint16_t placedId = placed->GetId();
    g_HookHandler = [this, placedId](const HookCall& call) {
        // Reacts to leaving vehicle 1 alone; without the id check, leaving the placed vehicle
        // would seat the player there again.
        if (call.event == kEventExitVehicle && call.b == 1) {
            EXPECT_EQ(0, m_World.Slots()->PutPlayerInVehicle(0, placedId, 1, 0, 1));
        }
        return 1;
    };
    m_World.Sent().Clear();
    EXPECT_EQ(70, m_pPlayer->RequestEnterVehicle(asked->GetId(), 15, 1, 18, false));
    std::vector<RecordedSend> replies = m_World.SentTo(kReply, 0);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(70, replies.back().bytes.back());
    EXPECT_EQ(placedId, m_pPlayer->GetVehicleId());
    EXPECT_EQ(0, m_pPlayer->GetPassengerSeat());
    EXPECT_EQ(0, placed->GetPassenger(0));
    // The abandoned request must leave no trace on the vehicle it asked for, neither a driver nor
    // a claim on entry point 0.
    EXPECT_EQ(kNoVehiclePlayer, asked->GetDriver());
    EXPECT_EQ(0, asked->GetEntryClaimState(0));

    // The placed seat is the player's own: leaving gives it back whole.
    g_HookHandler = nullptr;
    m_World.Sent().Clear();
    m_pPlayer->LeaveVehicle(true);
    EXPECT_EQ(kNoVehiclePlayer, placed->GetPassenger(0));
    // Message 202 is sent when the vehicle's seat no longer matches the player's; here the two
    // agree, so leaving sends none.
    EXPECT_TRUE(m_World.Sent().Of(202).empty());
}

// A plugin that puts the player back from the exit event while the vehicle
// takes its occupants out for a respawn would leave the viewers with a seat
// in a vehicle they lose at once: that vehicle takes nobody in meanwhile.
TEST_F(VehicleEntryTest, NoEntryIntoAVehicleTakingItsOccupantsOut) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 15, 1, 18, false));
    ASSERT_TRUE(m_pPlayer->ConfirmDriverSeat(m_pVehicle));
    // Starts at a value the placement is not expected to return, so -2 also proves that the
    // handler ran.
    int32_t answer = 1;
    g_HookHandler = [this, &answer](const HookCall& call) {
        if (call.event == kEventExitVehicle) {
            // Asks with both flags set, to make room and to place directly, and is still refused
            // while the respawn is emptying the vehicle.
            answer = m_World.Slots()->PutPlayerInVehicle(0, 1, 0, 1, 1);
        }
        return 1;
    };
    m_World.Slots()->RespawnVehicle(1);
    EXPECT_EQ(-2, answer);
    EXPECT_EQ(kNoVehiclePlayer, m_pVehicle->GetDriver());
    EXPECT_EQ(0, m_pPlayer->GetVehicleId());
}

TEST_F(VehicleEntryTest, LeavingAlwaysClearsThePassengerSeat) {
    ASSERT_EQ(0, m_pPlayer->RequestEnterVehicle(1, 16, 2, 17, false));
    // The seat bookkeeping no longer matches: the line is sent, and the
    // player's seat number does not outlive the leave.
    m_pVehicle->SetPassengerSeat(1, 7, VEHICLE_SEAT_ENTERING);
    m_pPlayer->LeaveVehicle(true);
    EXPECT_EQ(NO_PASSENGER_SEAT, m_pPlayer->GetPassengerSeat());
    EXPECT_FALSE(m_World.Sent().Of(202).empty());
    // Index 7 was written by hand, so it is taken out again before the fixture is torn down.
    m_pVehicle->SetPassengerSeat(1, kNoVehiclePlayer, VEHICLE_SEAT_EMPTY);
}

}  // namespace

// The vehicle road as clients drive it: bots on the transport send the
// entry request, the driver's and the unoccupied-vehicle records and the
// wreck report to a server object built as main builds it, and receive what
// the server answers and relays.
#include <gtest/gtest.h>

#include <vector>

#include "server/core/server.h"
#include "server/net/client_messages.h"
#include "server/streaming/streamer.h"
#include "tests/bot/bot.h"
#include "tests/bot/seat_payloads.h"
#include "tests/players/seat_world.h"

namespace {

// Ids built with ClientMessageId are what the bots send; the plain numbers below are what they
// wait for or count in their received messages.
constexpr int kDriverSync = ClientMessageId(ClientMessage::DriverSync);
constexpr int kUnoccupiedSync = ClientMessageId(ClientMessage::UnoccupiedVehicleSync);
constexpr int kDriverSyncRelay = 149;
constexpr int kNotice = 162;
constexpr int kReply = 163;
constexpr int kEnterRequest = ClientMessageId(ClientMessage::EnterVehicleRequest);
constexpr int kEnterAbort = ClientMessageId(ClientMessage::EnterVehicleAbort);
constexpr int kVehicleExploded = ClientMessageId(ClientMessage::VehicleExploded);
constexpr int kPlayerPosition = 184;
constexpr int kVehicleCreate = 238;
constexpr int kVehicleDestroy = 239;
constexpr int kSyncGiven = 253;
constexpr int kVehicleKilled = 254;
// An event number matched against HookCall::event through CallsOf, not a message id.
constexpr int32_t kEventAwayChange = 38;

// Driver and passenger bots beside a car at the origin, one bot far away.
class SeatHandlersTest : public ::testing::Test {
protected:
    // Tests rely on this layout: the car has id 1 and stands at x 0, with the bots at x 2, 4 and
    // 1500. The 50 ms of frames deliver the messages of joining and of the new car. Bot messages
    // and hook calls are cleared only after that, so that counts and index [0] in a test refer to
    // its own traffic.
    void SetUp() override {
        m_pDriver = m_World.JoinSpawned(&m_DriverBot, "Driver", 2.0f, 0.0f);
        m_pNear = m_World.JoinSpawned(&m_NearBot, "Near", 4.0f, 0.0f);
        m_pFar = m_World.JoinSpawned(&m_FarBot, "Far", 1500.0f, 0.0f);
        ASSERT_NE(m_pDriver, nullptr);
        ASSERT_NE(m_pNear, nullptr);
        ASSERT_NE(m_pFar, nullptr);
        m_pCar = m_World.AddVehicle(130, 0.0f, 0.0f);
        ASSERT_NE(m_pCar, nullptr);
        Run(50);
        for (Bot* bot : Bots()) {
            bot->ClearMessages();
        }
        g_HookCalls.clear();
    }
    std::vector<Bot*> Bots() { return {&m_DriverBot, &m_NearBot, &m_FarBot}; }
    void Run(int ms) { m_World.Host().RunFrames(Bots(), ms); }
    // The result must be asserted before a test reads All(id)[0], since without a received message
    // that index is out of range.
    bool Until(Bot* bot, int id) { return m_World.Host().FramesUntil(bot, id); }
    // The driver bot asks for the driver seat and sends its first record.
    void Drive() {
        // The record may go out only after the notice, because a driver record without a grant is
        // rejected and stored nowhere. A failed ASSERT in here ends Drive alone; the calling test
        // runs on.
        m_DriverBot.Send(kEnterRequest, EnterRequestPayload(1, 15, 1, 18));
        ASSERT_TRUE(Until(&m_DriverBot, kNotice));
        m_DriverBot.Send(kDriverSync, DriverSyncPayload(SeatWorld::Driver(1, 80),
                                                        SeatWorld::VehicleAt(1.0f, 0.5f)));
        ASSERT_TRUE(Until(&m_DriverBot, kSyncGiven));
    }

    // Declared before the bots, so it is destroyed after them.
    SeatWorld m_World;
    Bot m_DriverBot, m_NearBot, m_FarBot;
    // Set in SetUp for looking into the server's state; the fixture deletes none of these objects.
    CPlayer* m_pDriver = nullptr;
    CPlayer* m_pNear = nullptr;
    CPlayer* m_pFar = nullptr;
    CVehicle* m_pCar = nullptr;
};

TEST_F(SeatHandlersTest, RequestGrantedThenTheFirstRecordSeatsTheDriver) {
    Drive();
    Bytes notice = m_DriverBot.All(kNotice)[0].payload;
    EXPECT_EQ(11u, notice.size());
    ASSERT_TRUE(Until(&m_NearBot, kNotice));
    // Others are told of the entry too, in a notice two bytes shorter than the 11 bytes the
    // requester gets.
    EXPECT_EQ(9u, m_NearBot.All(kNotice)[0].payload.size());
    EXPECT_EQ(1u, CallsOf(kEventEnterVehicle).size());
    EXPECT_EQ(m_pDriver->GetId(), m_pCar->GetSyncer());
    EXPECT_EQ(VEHICLE_SYNC_DRIVER, m_pCar->GetSyncKind());

    // The relay: the near bot streams the car, the far one does not.
    m_NearBot.ClearMessages();
    // x is 1.5 here and was 1.0 in Drive, so the position check at the end proves that this second
    // record was stored.
    m_DriverBot.Send(kDriverSync,
                     DriverSyncPayload(SeatWorld::Driver(1, 80), SeatWorld::VehicleAt(1.5f, 0.5f)));
    ASSERT_TRUE(Until(&m_NearBot, kDriverSyncRelay));
    Bytes relay = m_NearBot.All(kDriverSyncRelay)[0].payload;
    // One byte of player id, 9 bytes of the driver's own record and 59 of the vehicle record, 69
    // in all; the payload leaves out the message id.
    ASSERT_EQ(1u + 9u + 59u, relay.size());
    EXPECT_EQ(m_pDriver->GetId(), relay[0]);
    // A missing message can't be waited for, so frames run for 100 ms to give a wrong relay time
    // to arrive before the zero counts are checked.
    Run(100);
    EXPECT_EQ(0, m_FarBot.Count(kDriverSyncRelay));
    EXPECT_EQ(0, m_DriverBot.Count(kDriverSyncRelay));
    EXPECT_EQ(1.5f, m_pCar->GetPosition()->x);
}

TEST_F(SeatHandlersTest, TakenDriverSeatIsRefusedWithNine) {
    Drive();
    m_NearBot.Send(kEnterRequest, EnterRequestPayload(1, 15, 1, 18));
    ASSERT_TRUE(Until(&m_NearBot, kReply));
    Bytes reply = m_NearBot.All(kReply)[0].payload;
    ASSERT_EQ(10u, reply.size());
    // The last byte of the reply carries the reason of the refusal.
    EXPECT_EQ(9, reply.back());
}

TEST_F(SeatHandlersTest, RefusalInTheRequestEventIsSeventy) {
    // Returning 0 refuses the request, while the 1 for other events lets them go on as usual.
    g_HookHandler = [](const HookCall& call) {
        return call.event == kEventRequestEnterVehicle ? 0 : 1;
    };
    m_DriverBot.Send(kEnterRequest, EnterRequestPayload(1, 15, 1, 18));
    ASSERT_TRUE(Until(&m_DriverBot, kReply));
    EXPECT_EQ(70, m_DriverBot.All(kReply)[0].payload.back());
    EXPECT_EQ(0, m_DriverBot.Count(kNotice));
}

TEST_F(SeatHandlersTest, FarCarCannotBeAskedFor) {
    // The same payload is granted to the driver bot in Drive, so only the distance of 1500 can
    // cause this refusal. RequestEnterVehicle also returns 2 for a wreck.
    m_FarBot.Send(kEnterRequest, EnterRequestPayload(1, 15, 1, 18));
    ASSERT_TRUE(Until(&m_FarBot, kReply));
    EXPECT_EQ(2, m_FarBot.All(kReply)[0].payload.back());
}

// A client on foot that sends one driver record with health 255 for any
// vehicle once defeated the health check: nothing of it is stored.
TEST_F(SeatHandlersTest, OnFootDriverRecordWithHealth255StoresNothing) {
    m_DriverBot.Send(kDriverSync, DriverSyncPayload(SeatWorld::Driver(1, 255),
                                                    SeatWorld::VehicleAt(9.0f, 9.0f)));
    // The position message is the server's answer to the rejected record. Waiting for it makes
    // sure the record was handled before the checks that nothing changed.
    ASSERT_TRUE(Until(&m_DriverBot, kPlayerPosition));
    EXPECT_EQ(100, m_pDriver->GetHealth());
    EXPECT_EQ(2.0f, m_pDriver->GetPosition()->x);
    EXPECT_EQ(0.0f, m_pCar->GetPosition()->x);
}

TEST_F(SeatHandlersTest, AbortEndsTheGrant) {
    m_DriverBot.Send(kEnterRequest, EnterRequestPayload(1, 15, 1, 18));
    ASSERT_TRUE(Until(&m_DriverBot, kNotice));
    ASSERT_TRUE(m_pDriver->IsEntryGranted());
    m_DriverBot.Send(kEnterAbort);
    // The abort is not answered with a message this test could wait for, so it runs frames for a
    // fixed time.
    Run(100);
    EXPECT_FALSE(m_pDriver->IsEntryGranted());
}

TEST_F(SeatHandlersTest, WreckRespawnsAndOldRecordsAreIgnored) {
    // Nobody sits in the car, so a syncer has to be found among the players nearby. The test needs
    // the driver bot, which is 2 units away against the near bot's 4.
    m_World.Streamer()->FindVehicleSyncer(m_pCar);
    ASSERT_EQ(m_pDriver->GetId(), m_pCar->GetSyncer());
    Bytes exploded;
    // Vehicle id 1 in two bytes, then five zero bytes.
    PutU16(&exploded, 1);
    PutU32(&exploded, 0);
    exploded.push_back(0);
    // Time stands still unless a test moves s_nTick, so the wreck is dated 1000 whatever the
    // frames take.
    SeatWorld::s_nTick = 1000;
    m_NearBot.Send(kVehicleExploded, exploded);  // not the syncer
    Run(100);
    EXPECT_FALSE(m_pCar->IsWrecked());
    // The bytes are the same as in the near bot's report; only the sender differs, and a wreck
    // report counts from the syncer alone.
    m_DriverBot.Send(kVehicleExploded, exploded);
    ASSERT_TRUE(Until(&m_NearBot, kVehicleKilled));
    EXPECT_EQ(Bytes({0x00, 0x01}), m_NearBot.All(kVehicleKilled)[0].payload);

    m_NearBot.ClearMessages();
    // 5001 ms after the wreck, when the respawn is due.
    SeatWorld::s_nTick = 6001;
    ASSERT_TRUE(Until(&m_NearBot, kVehicleCreate));
    ASSERT_EQ(1, m_NearBot.Count(kVehicleDestroy));
    // The respawned car keeps id 1. If the destroy came last, a client would remove the new car
    // instead of the old one.
    std::vector<int> order;
    for (const BotMessage& message : m_NearBot.Messages()) {
        if (message.id == kVehicleDestroy || message.id == kVehicleCreate) {
            order.push_back(message.id);
        }
    }
    EXPECT_EQ(std::vector<int>({kVehicleDestroy, kVehicleCreate}), order);
    Bytes created = m_NearBot.All(kVehicleCreate)[0].payload;
    PayloadReader create(created);
    EXPECT_EQ(1, create.U16());
    // The spawn sequence, 1 after one respawn. The car's unoccupied records must carry it to be
    // accepted.
    EXPECT_EQ(1, create.U16());

    // The syncer is settled again first; otherwise the next record could be dropped for its sender
    // and not for its old sequence.
    m_World.Streamer()->FindVehicleSyncer(m_pCar);
    ASSERT_EQ(m_pDriver->GetId(), m_pCar->GetSyncer());
    // Sequence 0 dates from before the respawn, so x stays 0. The same record with sequence 1 then
    // moves the car to 7.
    m_DriverBot.Send(kUnoccupiedSync,
                     UnoccupiedSyncPayload(1, 0, SeatWorld::VehicleAt(7.0f, 0.0f)));
    Run(100);
    EXPECT_EQ(0.0f, m_pCar->GetPosition()->x);
    m_DriverBot.Send(kUnoccupiedSync,
                     UnoccupiedSyncPayload(1, 1, SeatWorld::VehicleAt(7.0f, 0.0f)));
    Run(100);
    EXPECT_EQ(7.0f, m_pCar->GetPosition()->x);
}

// A damage word that a plugin set holds against the syncer's records for
// 2000 ms: a record 1500 ms later moves the car and leaves the word, one
// 2500 ms later sets it.
TEST_F(SeatHandlersTest, APluginsDamageWordOutlastsRecordsForTwoSeconds) {
    m_World.Streamer()->FindVehicleSyncer(m_pCar);
    ASSERT_EQ(m_pDriver->GetId(), m_pCar->GetSyncer());
    SeatWorld::s_nTick = 1000;
    m_World.Slots()->SetVehicleDamageWord(1, 0x05);
    VehicleSyncRecord record = SeatWorld::VehicleAt(7.0f, 0.0f);
    record.nDamage = 0x99;
    SeatWorld::s_nTick = 2500;
    m_DriverBot.Send(kUnoccupiedSync, UnoccupiedSyncPayload(1, 0, record));
    Run(100);
    EXPECT_EQ(7.0f, m_pCar->GetPosition()->x);
    EXPECT_EQ(0x05u, m_pCar->GetDamage());
    // A new x shows that the second record was processed, apart from what happens to the damage
    // word.
    record.afPosition[0] = 8.0f;
    SeatWorld::s_nTick = 3500;
    m_DriverBot.Send(kUnoccupiedSync, UnoccupiedSyncPayload(1, 0, record));
    Run(100);
    EXPECT_EQ(8.0f, m_pCar->GetPosition()->x);
    EXPECT_EQ(0x99u, m_pCar->GetDamage());
}

// Any sync message ends the away state, the unoccupied vehicle's too.
TEST_F(SeatHandlersTest, UnoccupiedRecordEndsTheAwayState) {
    SeatWorld::s_nTick = 10000;
    Run(50);
    ASSERT_TRUE(m_pNear->IsAway());
    // Going away raises the same event, so that call is cleared and the single one expected below
    // is the return.
    g_HookCalls.clear();
    // Sequence 5 does not match a car that never respawned, whose sequence is 0: even a record
    // that is no use for the vehicle ends the away state.
    m_NearBot.Send(kUnoccupiedSync, UnoccupiedSyncPayload(1, 5, SeatWorld::VehicleAt(7.0f, 0.0f)));
    Run(100);
    EXPECT_FALSE(m_pNear->IsAway());
    std::vector<HookCall> changes = CallsOf(kEventAwayChange);
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(0, changes[0].b);
}

}  // namespace

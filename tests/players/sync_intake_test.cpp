// What an accepted on-foot or aim record does to the player: the checks of
// reported health, armour and weapons against what the server granted (and
// their kicks), the events that changes raise, standing on an entity that
// does not exist, and the NaN and infinity of a client becoming 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "server/entities/object.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/players/sync_sequence.h"
#include "tests/bot/sync_bot.h"
#include "tests/core/new_server.h"
#include "tests/players/sync_fixture.h"

namespace {

constexpr uint32_t kStartTick = 0x7FFFF000u;  // the grace period crosses 2^31
constexpr int32_t kEventStateChange = 17;
constexpr int32_t kEventUpdate = 12;
constexpr int32_t kEventKeysChange = 21;
constexpr int32_t kEventActionChange = 18;
constexpr int32_t kEventStatusBit0 = 19;
constexpr int32_t kEventStatusBit1 = 20;

// One health report made after a grant of 50: how its acknowledgement and its time relate to the
// grant, what it claims, and what has to be stored.
struct GrantCase {
    const char* szName;
    bool bAnticheatOff;
    int32_t nAckOffset;  // acknowledged sequence relative to the set's
    uint32_t nLaterMs;
    uint8_t nReported;
    uint8_t nExpectedStored;
    bool bExpectKick;
};

// After the server set health 50, a report of 100 is judged only once the
// client saw the set or 3000 ms passed; then it kicks, unless the anticheat
// switch is off, when the stored 50 stays silently. 40 is taken whenever in
// step.
TEST(SyncGrantTest, HealthAboveTheGrantKicksOnceTheClientSawTheGrant) {
    // The middle rows fix the limit: at 3000 ms an unacknowledged grant still shields the client,
    // at 3001 it no longer does. A report that is not accepted leaves 50 in place, and that holds
    // for a lower one too: 40 is stored when acknowledged but ignored when one sequence behind.
    const GrantCase cases[] = {
        {"not acknowledged, within 3000 ms", false, -1, 10, 100, 50, false},
        {"not acknowledged, at 3000 ms", false, -1, 3000, 100, 50, false},
        {"not acknowledged, after 3000 ms", false, -1, 3001, 100, 50, true},
        {"acknowledged", false, 0, 10, 100, 50, true},
        {"acknowledged, lower", false, 0, 10, 40, 40, false},
        {"not acknowledged, lower", false, -1, 10, 40, 50, false},
        {"anticheat off, acknowledged", true, 0, 10, 100, 50, false},
        {"anticheat off, lower", true, 0, 10, 40, 40, false},
    };
    for (const GrantCase& c : cases) {
        // A new server for each case, since a pending kick, the stored health and the log would
        // otherwise carry over into the next.
        SyncFixture sync(kStartTick, c.bAnticheatOff ? "anticheat 0\n" : "");
        CPlayer* player = sync.Spawned(0, "Runner", CVector(1, 2, 3));
        ASSERT_NE(player, nullptr);
        player->SetHealth(50, false);
        // Stands for the health set that the client acknowledges. It is drawn before the tick
        // moves, so nLaterMs counts from here.
        uint32_t set = player->NextSequence(SEQUENCE_HEALTH);
        sync.Advance(c.nLaterMs);
        OnFootSyncRecord record = StandingRecord(CVector(1, 2, 3));
        record.nHealth = c.nReported;
        std::string logBefore = sync.Server().Log();
        // The signed offset is converted to unsigned and added modulo 2^32, so -1 gives the number
        // just before the set.
        sync.SendOnFoot(player, set + c.nAckOffset, record);
        EXPECT_EQ(player->GetHealth(), c.nExpectedStored) << c.szName;
        // The handler only marks the kick. No frame runs in this test, so the player is still
        // there to be asked for its health and action.
        EXPECT_EQ(player->GetPendingAction() == PENDING_ACTION_KICK, c.bExpectKick) << c.szName;
        // The text is fixed to a report of 100, so in the rows that report 40 it is expected to be
        // absent.
        std::string line = "Kicking player 'Runner' (0), health increased from 50 to 100.";
        EXPECT_EQ(sync.Server().Log().find(line) != std::string::npos, c.bExpectKick) << c.szName;
    }
}

TEST(SyncGrantTest, ArmourFollowsTheSameRuleWithItsOwnLine) {
    SyncFixture sync(kStartTick);
    CPlayer* player = sync.Spawned(0, "Armoured", CVector());
    player->SetArmour(20, false);
    // The record acknowledges this very number, so 90 against the granted 20 is judged at once,
    // without any time passing.
    uint32_t set = player->NextSequence(SEQUENCE_ARMOUR);
    OnFootSyncRecord record = StandingRecord(CVector());
    record.nArmour = 90;
    sync.SendOnFoot(player, set, record);
    EXPECT_EQ(player->GetArmour(), 20);
    EXPECT_EQ(player->GetPendingAction(), PENDING_ACTION_KICK);
    EXPECT_NE(
        sync.Server().Log().find("Kicking player 'Armoured' (0), armour increased from 20 to 90."),
        std::string::npos);
}

// One frame may carry 2048 failing records before the pool's pass kicks the
// player: the first reason is written, once.
TEST(SyncGrantTest, ManyFailingRecordsBeforeTheKickWriteOneLine) {
    SyncFixture sync(kStartTick);
    CPlayer* player = sync.Spawned(0, "Runner", CVector());
    player->SetHealth(50, false);
    player->SetArmour(20, false);
    player->NextSequence(SEQUENCE_HEALTH);
    // Drawn after the health number, so acknowledging it covers both sets. Every record below is
    // therefore over the grant in health and in armour at the same time.
    uint32_t both = player->NextSequence(SEQUENCE_ARMOUR);
    OnFootSyncRecord record = StandingRecord(CVector());
    record.nHealth = 100;
    record.nArmour = 90;
    for (int i = 0; i < 2048; i++) {
        sync.SendOnFoot(player, both, record);
    }
    EXPECT_EQ(player->GetPendingAction(), PENDING_ACTION_KICK);
    std::string log = sync.Server().Log();
    size_t first = log.find("Kicking player 'Runner' (0), health increased from 50 to 100.");
    EXPECT_NE(first, std::string::npos) << log;
    // Searches for the common start of the kick lines, not for the health text, so a line with the
    // armour reason would fail the test as well as a repeat of the first.
    EXPECT_EQ(log.find("Kicking player", first + 1), std::string::npos) << log;
}

// The pending kick is carried out by the pool's pass in the same frame.
TEST(SyncGrantTest, AKickMarkedDuringIntakeIsCarriedOutByTheFrame) {
    SyncFixture sync(kStartTick);
    CPlayer* player = sync.Spawned(4, "Cheater", CVector());
    player->SetHealth(10, false);
    OnFootSyncRecord record = StandingRecord(CVector());
    // No sequence number was drawn for the health set, so a record that acknowledges 0 counts as
    // in step and is judged immediately.
    sync.SendOnFoot(player, 0, record);
    ASSERT_EQ(player->GetPendingAction(), PENDING_ACTION_KICK);
    // The pass empties slot 4, so the player pointer is not used after this. The kicked player
    // must still have been sent message 178, exactly once.
    sync.Frame();
    EXPECT_EQ(sync.Server().Pool()->Get(4), nullptr);
    ASSERT_EQ(sync.Sends().Of(178).size(), 1u);
    EXPECT_EQ(sync.Sends().Of(178)[0].nPlayerIndex, 4);
}

// One weapon report against the two granted slots, with the weapon, rounds and slot that the
// player must have in hand afterwards.
struct WeaponCase {
    const char* szName;
    // True acknowledges the number drawn after both grants, false the one before it.
    bool bInStep;
    uint8_t nReportedWeapon;
    uint16_t nReportedAmmo;
    const char* szKickLine;  // null: no kick
    uint8_t nExpectedWeapon;
    uint16_t nExpectedAmmo;
    uint8_t nExpectedSlot;
};

// Slot 3 holds weapon 17 with 50 rounds, slot 5 weapon 22 with 30.
TEST(SyncWeaponTest, ReportsAreJudgedAgainstTheGrantedSlots) {
    // Weapon 24 shares slot 5 with the granted 22. In step it leaves the player with weapon 0, and
    // kicks only if it claims rounds; out of step the player is put on what slot 5 really holds,
    // 22 with 30. For weapon 17 the limit is exact: 50 passes, 51 kicks and the stored count stays
    // 50. A lower count is stored only in step. Weapon 34 is accepted with 999 rounds in slot 9
    // although it was never granted.
    const WeaponCase cases[] = {
        {"other weapon in a slot, with ammunition", true, 24, 30,
         "Kicking player 'Gunner' (0), acquired weapon 24.", 0, 0, 0},
        {"other weapon in a slot, empty", true, 24, 0, nullptr, 0, 0, 0},
        {"more rounds than granted", true, 17, 60,
         "Kicking player 'Gunner' (0), weapon 17 ammo increased from 50 to 60.", 17, 50, 3},
        {"one round over the grant", true, 17, 51,
         "Kicking player 'Gunner' (0), weapon 17 ammo increased from 50 to 51.", 17, 50, 3},
        {"exactly the grant", true, 17, 50, nullptr, 17, 50, 3},
        {"fewer rounds", true, 17, 40, nullptr, 17, 40, 3},
        {"out of step, more rounds", false, 17, 60, nullptr, 17, 50, 3},
        {"out of step, fewer rounds", false, 17, 40, nullptr, 17, 50, 3},
        {"out of step, other weapon", false, 24, 30, nullptr, 22, 30, 5},
        {"weapon 34 is not tested", true, 34, 999, nullptr, 34, 999, 9},
        {"a weapon without a slot goes to slot 0", true, 40, 5, nullptr, 0, 0, 0},
    };
    for (const WeaponCase& c : cases) {
        SyncFixture sync(kStartTick);
        CPlayer* player = sync.Spawned(0, "Gunner", CVector());
        player->SetWeapon(17, 50, false);
        player->SetWeapon(22, 30, false);
        // Drawn once after both grants, so one number covers slot 3 and slot 5.
        uint32_t set = player->NextSequence(SEQUENCE_WEAPONS);
        OnFootSyncRecord record = StandingRecord(CVector());
        record.nWeapon = c.nReportedWeapon;
        record.nAmmo = c.nReportedAmmo;
        // The tick does not move between grant and report, so the acknowledged number alone
        // decides whether the report is in step.
        sync.SendOnFoot(player, c.bInStep ? set : set - 1, record);
        bool kicked = player->GetPendingAction() == PENDING_ACTION_KICK;
        EXPECT_EQ(kicked, c.szKickLine != nullptr) << c.szName;
        // Rows without a kick hold a null pointer here, which find must not be given.
        if (c.szKickLine != nullptr) {
            EXPECT_NE(sync.Server().Log().find(c.szKickLine), std::string::npos) << c.szName;
        }
        EXPECT_EQ(player->GetWeapon(), c.nExpectedWeapon) << c.szName;
        EXPECT_EQ(player->GetAmmo(), c.nExpectedAmmo) << c.szName;
        EXPECT_EQ(player->GetWeaponSlot(), c.nExpectedSlot) << c.szName;
    }
}

TEST(SyncWeaponTest, ASlotWithoutAmmunitionLosesItsWeaponButSlotZeroKeepsIt) {
    SyncFixture sync(kStartTick);
    CPlayer* player = sync.Spawned(0, "Empty", CVector());
    player->SetWeapon(1, 1, false);
    player->SetWeapon(17, 0, false);
    // Granting 17 with 0 rounds still puts it into slot 3. It is the next record in step that
    // clears the slot, which the check after the send shows.
    EXPECT_EQ(player->GetWeaponAtSlot(3), 17);
    sync.SendOnFoot(player, player->NextSequence(SEQUENCE_WEAPONS), StandingRecord(CVector()));
    EXPECT_EQ(player->GetWeaponAtSlot(3), 0);
    EXPECT_EQ(player->GetWeaponAtSlot(0), 1);
}

// A spawned player at (10, 10, 5) in slot 2 with no hook calls recorded yet, so that each test
// counts only the events its own records raise.
class SyncEventsTest : public testing::Test {
protected:
    SyncEventsTest() : m_Sync(kStartTick) {
        m_pPlayer = m_Sync.Spawned(2, "Walker", CVector(10, 10, 5));
        // Drops whatever the spawning raised; the exact counts in the tests depend on an empty
        // list.
        g_HookCalls.clear();
    }
    SyncFixture m_Sync;
    // Belongs to the server inside m_Sync and is valid only as long as the player keeps its slot.
    CPlayer* m_pPlayer;
};

TEST_F(SyncEventsTest, ChangesRaiseTheirEventsWithOldAndNewValues) {
    OnFootSyncRecord record = StandingRecord(CVector(10, 10, 5));
    record.nKeys = 0x0011;
    record.nAction = 4;
    // 3 sets bits 0 and 1 together, and each bit has an event of its own that carries the new
    // value 1.
    record.nStatusBits = 3;
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    // The size is asserted before the element is read, as indexing an empty vector would be
    // undefined behaviour.
    ASSERT_EQ(CallsOf(kEventKeysChange).size(), 1u);
    EXPECT_EQ(CallsOf(kEventKeysChange)[0].b, 0);
    EXPECT_EQ(CallsOf(kEventKeysChange)[0].c, 0x0011);
    ASSERT_EQ(CallsOf(kEventActionChange).size(), 1u);
    EXPECT_EQ(CallsOf(kEventActionChange)[0].c, 4);
    ASSERT_EQ(CallsOf(kEventStatusBit0).size(), 1u);
    EXPECT_EQ(CallsOf(kEventStatusBit0)[0].b, 1);
    ASSERT_EQ(CallsOf(kEventStatusBit1).size(), 1u);
    EXPECT_EQ(CallsOf(kEventStatusBit1)[0].b, 1);
    ASSERT_EQ(CallsOf(kEventUpdate).size(), 1u);
    // The update event's value tells the kinds of record apart: 0 for on foot, 1 for aim.
    EXPECT_EQ(CallsOf(kEventUpdate)[0].b, 0);
    EXPECT_EQ(m_pPlayer->GetState(), PLAYER_STATE_ON_FOOT);

    g_HookCalls.clear();
    // The same record once more: keys, action and status compare equal to what was stored and stay
    // quiet, while the state event comes again with on foot as both old and new state.
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    EXPECT_TRUE(CallsOf(kEventKeysChange).empty()) << "same keys again";
    EXPECT_TRUE(CallsOf(kEventActionChange).empty());
    EXPECT_TRUE(CallsOf(kEventStatusBit0).empty());
    ASSERT_EQ(CallsOf(kEventStateChange).size(), 1u) << "raised on every record";
    EXPECT_EQ(CallsOf(kEventStateChange)[0].b, PLAYER_STATE_ON_FOOT);
    EXPECT_EQ(CallsOf(kEventStateChange)[0].c, PLAYER_STATE_ON_FOOT);
}

// With flag 0x0040 clear the stored keys lose bit 0x0200, so a client that
// holds it raises the keys event with every record.
TEST_F(SyncEventsTest, TheGuardedKeyBitIsDroppedWhileItsFlagIsClear) {
    m_pPlayer->SetFlag(0x0040, false);
    OnFootSyncRecord record = StandingRecord(CVector(10, 10, 5));
    // 0x0201 is the guarded bit 0x0200 plus 0x0001. Only 0x0001 is stored, so the second,
    // identical record again differs from the stored keys and raises the event a second time.
    record.nKeys = 0x0201;
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    EXPECT_EQ(m_pPlayer->GetKeys(), 0x0001);
    EXPECT_EQ(CallsOf(kEventKeysChange).size(), 2u);
}

TEST_F(SyncEventsTest, AnAimRecordRaisesTheStateEventTwiceAndStoresTheAim) {
    AimSyncRecord aim = {CVector(0, 1, 0), CVector(5, 6, 7)};
    m_Sync.SendAim(m_pPlayer, 0, StandingRecord(CVector(10, 10, 5)), aim);
    std::vector<HookCall> states = CallsOf(kEventStateChange);
    // An aim record first goes through the on-foot state and then switches to aiming, in that
    // order, yet it raises a single update event. Code that reacts to state changes sees both
    // steps.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].c, PLAYER_STATE_ON_FOOT);
    EXPECT_EQ(states[1].c, PLAYER_STATE_AIMING);
    ASSERT_EQ(CallsOf(kEventUpdate).size(), 1u);
    EXPECT_EQ(CallsOf(kEventUpdate)[0].b, 1);
    // The aim point is the second vector of the record, (5, 6, 7).
    EXPECT_EQ(m_pPlayer->GetAimPoint().z, 7.0f);
    EXPECT_EQ(m_pPlayer->GetPendingSync(), PENDING_SYNC_AIM);
}

// A quarter turn about z: the offset (1, 0, 0) points along y.
const CQuaternion kQuarterTurn(0.0f, 0.0f, 0.70710678f, 0.70710678f);

TEST_F(SyncEventsTest, StandingOnAVehicleTurnsTheOffsetByItsRotation) {
    CVehiclePool* vehicles = m_Sync.Server().Server()->GetVehiclePool();
    int32_t id = 0;
    // Vehicle ids start at 1, so the twelfth vehicle gets id 12. All twelve stand at the same
    // place, but only the last is turned.
    for (int i = 0; i < 12; i++) {
        id = vehicles->New(150, 1, 40.0f, 50.0f, 6.0f, 0.0f, 1, 1);
    }
    ASSERT_EQ(id, 12);
    vehicles->Get(12)->SetRotationQuaternion(kQuarterTurn, false);
    OnFootSyncRecord record = StandingRecord(CVector(1, 0, 0));
    record.nStandingOn = 12;
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    // The quarter turn makes the offset (1, 0, 0) into (0, 1, 0), and added to the vehicle at (40,
    // 50, 6) this gives (40, 51, 6). The tolerance allows for the rounded quaternion.
    EXPECT_NEAR(m_pPlayer->GetPosition()->x, 40.0f, 1e-4f);
    EXPECT_NEAR(m_pPlayer->GetPosition()->y, 51.0f, 1e-4f);
    EXPECT_NEAR(m_pPlayer->GetPosition()->z, 6.0f, 1e-4f);
    EXPECT_TRUE(m_pPlayer->IsStandingOn(12));
    // The offset is kept as the client sent it, before the rotation; turned, its x would be about
    // 0.
    EXPECT_EQ(m_pPlayer->GetStandOffset().x, 1.0f);
    // With vehicle 12 gone, the offset is taken as the position, the
    // standing field becomes 0 and the last offset is kept.
    vehicles->Delete(12);
    record.vPosition = CVector(3, 4, 5);
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    EXPECT_EQ(m_pPlayer->GetPosition()->x, 3.0f);
    EXPECT_TRUE(m_pPlayer->IsStandingOn(0));
    EXPECT_EQ(m_pPlayer->GetStandOffset().x, 1.0f);
}

TEST_F(SyncEventsTest, StandingOnAnObjectUsesItsIdPlus1001) {
    CObjectPool* objects = m_Sync.Server().Server()->GetObjectPool();
    int32_t id = -1;
    // Object ids start at 0, unlike vehicle ids, so the sixth object is 5 and a client names it as
    // 1001 + 5 = 1006.
    for (int i = 0; i < 6; i++) {
        id = objects->New(100, 0, -20.0f, 30.0f, 2.0f, 255);
    }
    ASSERT_EQ(id, 5);
    objects->Get(5)->SetRotation(kQuarterTurn.x, kQuarterTurn.y, kQuarterTurn.z, kQuarterTurn.w);
    OnFootSyncRecord record = StandingRecord(CVector(2, 0, 1));
    record.nStandingOn = 1006;
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    // The offset (2, 0, 1) turns into (0, 2, 1); with the object at (-20, 30, 2) the player ends
    // up at (-20, 32, 3).
    EXPECT_NEAR(m_pPlayer->GetPosition()->x, -20.0f, 1e-4f);
    EXPECT_NEAR(m_pPlayer->GetPosition()->y, 32.0f, 1e-4f);
    EXPECT_NEAR(m_pPlayer->GetPosition()->z, 3.0f, 1e-4f);
    EXPECT_TRUE(m_pPlayer->IsStandingOn(1006));
    record.nStandingOn = 1007;  // no object 6: the offset is the position
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    EXPECT_EQ(m_pPlayer->GetPosition()->x, 2.0f);
    EXPECT_TRUE(m_pPlayer->IsStandingOn(0));
}

TEST_F(SyncEventsTest, AnUnspawnedOrEnteringPlayerIsOnlyMarkedActive) {
    OnFootSyncRecord record = StandingRecord(CVector(300, 300, 5));
    // The two conditions are tried one at a time: first a spawned player with an entry granted,
    // then, with the grant taken back, a player that is not spawned. Either must be enough to stop
    // the record.
    m_pPlayer->SetEntryGranted(1);
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    m_pPlayer->SetEntryGranted(0);
    m_pPlayer->ClearSpawned();
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    // The player is still where the constructor placed it and not at 300, and with no pending sync
    // there is nothing of the record to pass on.
    EXPECT_EQ(m_pPlayer->GetPosition()->x, 10.0f);
    EXPECT_EQ(m_pPlayer->GetPendingSync(), PENDING_SYNC_NONE);
    EXPECT_TRUE(CallsOf(kEventStateChange).empty());
}

// A client's NaN or infinity was stored, relayed to every viewer and fed
// into the streamer's look-ahead; every such float now becomes 0 at intake.
TEST_F(SyncEventsTest, NonFiniteFloatsOfAClientAreStoredAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Components are judged one by one: the finite 20 between a NaN and an infinity has to
    // survive.
    OnFootSyncRecord record = StandingRecord(CVector(nan, 20, -inf));
    record.fHeading = inf;
    record.vSpeed = CVector(nan, -inf, 2);
    m_Sync.SendOnFoot(m_pPlayer, 0, record);
    EXPECT_EQ(m_pPlayer->GetPosition()->x, 0.0f);
    EXPECT_EQ(m_pPlayer->GetPosition()->y, 20.0f);
    EXPECT_EQ(m_pPlayer->GetPosition()->z, 0.0f);
    EXPECT_EQ(m_pPlayer->GetHeading(), 0.0f);
    EXPECT_EQ(m_pPlayer->GetSpeed()->x, 0.0f);
    EXPECT_EQ(m_pPlayer->GetSpeed()->y, 0.0f);
    CVector average = m_pPlayer->GetAverageSpeed();
    EXPECT_TRUE(std::isfinite(average.x) && std::isfinite(average.y) && std::isfinite(average.z));
    // The mean divides by all five samples even when only one has arrived: (0 + 0 + 0 + 0 + 2) / 5
    // = 0.4. A NaN let into the samples would make the mean NaN until five newer ones had replaced
    // it.
    EXPECT_FLOAT_EQ(average.z, 0.4f);
}

TEST_F(SyncEventsTest, SpeedSamplesKeepTheLastFiveAndTheirMean) {
    // Seven samples into room for five, so 1 and 2 are the ones overwritten.
    for (int i = 1; i <= 7; i++) {
        m_pPlayer->PushSpeedSample(CVector(static_cast<float>(i), 0, 0));
    }
    EXPECT_FLOAT_EQ(m_pPlayer->GetAverageSpeed().x, 5.0f);  // (3 + 4 + 5 + 6 + 7) / 5
    m_pPlayer->PushSpeedSample(CVector(0, 0, 0));
    EXPECT_FLOAT_EQ(m_pPlayer->GetAverageSpeed().x, 4.4f) << "3 left, 0 came";
}

TEST(SyncHandlerTest, BeforeAPlayerExistsTheMessageIsIgnored) {
    SyncFixture sync(kStartTick);
    Bytes payload = OnFootSyncPayload(7, StandingRecord(CVector()));
    // Slot 9 has no player yet. Nothing is checked after these two calls; the handler just has to
    // return, for a full payload and for an empty one.
    DeliverToHandler(ClientMessage::OnFootSync, 9, payload);
    DeliverToHandler(ClientMessage::OnFootSync, 9, Bytes());
    CPlayer* player = sync.Spawned(9, "Late", CVector());
    DeliverToHandler(ClientMessage::OnFootSync, 9, Bytes());  // an empty payload reads as zeros
    // The missing bytes are read as 0, so the empty payload counts as a complete record with
    // health 0. The pending on-foot sync shows that it was accepted and not dropped for its
    // length.
    EXPECT_EQ(player->GetHealth(), 0) << "a report of 0 is below the grant and stored";
    EXPECT_EQ(player->GetPendingSync(), PENDING_SYNC_ON_FOOT);
}

}  // namespace

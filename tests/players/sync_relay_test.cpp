// What a player's pass sends: one relay per viewer and frame of the last
// record, far positions every 1500 ms, the away state, and the shot and byte
// relays, each checked in the bytes its recipients get.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "server/entities/object.h"
#include "server/streaming/streamer.h"
#include "tests/bot/bot.h"
#include "tests/bot/sync_bot.h"
#include "tests/players/sync_fixture.h"

namespace {

constexpr uint32_t kStartTick = 0xFFFFF000u;  // the periods cross the wrap
constexpr int32_t kEventAwayChange = 38;

Bytes PayloadOf(const RecordedSend& send) {
    return Bytes(send.bytes.begin() + 1, send.bytes.end());
}

class SyncRelayTest : public testing::Test {
protected:
    SyncRelayTest() : m_Sync(kStartTick) {
        m_pRunner = m_Sync.Spawned(0, "Runner", CVector(0, 0, 5));
        m_pViewerA = m_Sync.Spawned(1, "ViewerA", CVector(10, 0, 5));
        m_pViewerB = m_Sync.Spawned(2, "ViewerB", CVector(0, 10, 5));
        m_Sync.Frame();
        m_Sync.Sends().Clear();
        g_HookCalls.clear();
    }
    SyncFixture m_Sync;
    CPlayer* m_pRunner;
    CPlayer* m_pViewerA;
    CPlayer* m_pViewerB;
};

TEST_F(SyncRelayTest, ABurstOfRecordsInOneFrameGivesEachViewerOneRelayOfTheLast) {
    for (int i = 1; i <= 3; i++) {
        OnFootSyncRecord record = StandingRecord(CVector(static_cast<float>(i), 0, 5));
        record.nKeys = static_cast<uint16_t>(i);
        m_Sync.SendOnFoot(m_pRunner, 0, record);
    }
    m_Sync.Frame();
    for (CPlayer* viewer : {m_pViewerA, m_pViewerB}) {
        std::vector<RecordedSend> relays = m_Sync.SentTo(147, viewer);
        ASSERT_EQ(relays.size(), 1u) << viewer->GetName();
        Bytes payload = PayloadOf(relays[0]);
        ASSERT_EQ(payload.size(), 41u);
        EXPECT_EQ(payload[0], m_pRunner->GetId());
        // The record's position x (its last four bytes) is that of record 3.
        Bytes x(payload.end() - 4, payload.end());
        EXPECT_EQ(x, (Bytes{0x40, 0x40, 0x00, 0x00})) << viewer->GetName();
    }
    EXPECT_TRUE(m_Sync.SentTo(147, m_pRunner).empty()) << "a player is not its own viewer";
    m_Sync.Sends().Clear();
    m_Sync.Frame();
    EXPECT_TRUE(m_Sync.Sends().Of(147).empty()) << "nothing new, nothing relayed";
}

// A viewer that streams the object stood on gets the offset from it, one
// that does not the absolute position; both get the standing field.
TEST(SyncStandRelayTest, ViewersOfTheObjectStoodOnGetTheOffset) {
    SyncFixture sync(kStartTick);
    CPlayer* runner = sync.Spawned(0, "Runner", CVector(0, 0, 5));
    CPlayer* near = sync.Spawned(1, "Near", CVector(100, 0, 5));
    CPlayer* away = sync.Spawned(2, "Away", CVector(-300, 0, 5));
    CObjectPool* objects = sync.Server().Server()->GetObjectPool();
    for (int i = 0; i < 6; i++) {
        objects->New(100, 0, i == 5 ? 150.0f : 1500.0f, i == 5 ? 0.0f : 1900.0f, 5.0f, 255);
    }
    CStreamer* streamer = sync.Server().Server()->GetStreamer();
    ASSERT_TRUE(streamer->Kind<CObject>().IsStreamed(near->GetId(), 5));
    ASSERT_FALSE(streamer->Kind<CObject>().IsStreamed(away->GetId(), 5));
    ASSERT_TRUE(streamer->IsPlayerStreamed(away->GetId(), runner->GetId()));
    sync.Sends().Clear();
    OnFootSyncRecord record = StandingRecord(CVector(1, 2, 3));
    record.nStandingOn = 1006;
    sync.SendOnFoot(runner, 0, record);
    sync.Frame();
    auto positionX = [&](CPlayer* viewer) {
        std::vector<RecordedSend> relays = sync.SentTo(147, viewer);
        EXPECT_EQ(relays.size(), 1u) << viewer->GetName();
        Bytes payload = relays.empty() ? Bytes(41) : PayloadOf(relays[0]);
        EXPECT_EQ(payload[9], 0x03) << "standing field " << viewer->GetName();
        EXPECT_EQ(payload[10], 0xEE);
        Bytes x(payload.end() - 4, payload.end());
        PayloadReader xr(x);
        return xr.F32();
    };
    EXPECT_EQ(positionX(near), 1.0f);
    EXPECT_EQ(positionX(away), 151.0f);
}

TEST_F(SyncRelayTest, TheRelayCarriesTheStoredStateNotTheReport) {
    m_pRunner->SetWeapon(17, 50, false);
    uint32_t set = m_pRunner->NextSequence(SEQUENCE_WEAPONS);
    OnFootSyncRecord record = StandingRecord(CVector(0, 0, 5));
    record.nWeapon = 17;
    record.nAmmo = 60;  // not yet in step: overruled by the stored 50
    record.nExtra = 0xAB;
    m_Sync.SendOnFoot(m_pRunner, set - 1, record);
    m_Sync.Frame();
    std::vector<RecordedSend> relays = m_Sync.SentTo(147, m_pViewerA);
    ASSERT_EQ(relays.size(), 1u);
    Bytes payload = PayloadOf(relays[0]);
    // After the id: status bits, weapon, extra byte, action, armour, health,
    // ammunition (u16).
    EXPECT_EQ(payload[2], 17);
    EXPECT_EQ(payload[3], 0xAB);
    EXPECT_EQ(payload[6], 100);
    EXPECT_EQ(payload[7], 0);
    EXPECT_EQ(payload[8], 50);
}

TEST_F(SyncRelayTest, AnAimRecordIsRelayedWithItsAimAsOneMessage) {
    AimSyncRecord aim = {CVector(0, 1, 0), CVector(2, 3, 4)};
    m_Sync.SendAim(m_pRunner, 0, StandingRecord(CVector(1, 1, 5)), aim);
    m_Sync.Frame();
    std::vector<RecordedSend> relays = m_Sync.SentTo(148, m_pViewerB);
    ASSERT_EQ(relays.size(), 1u);
    EXPECT_EQ(PayloadOf(relays[0]).size(), 1u + 40u + 24u);
    EXPECT_TRUE(m_Sync.SentTo(147, m_pViewerB).empty());
}

TEST_F(SyncRelayTest, ADistantPlayerIsSentAsFarPositionTenths) {
    CPlayer* far = m_Sync.Spawned(3, "Faraway", CVector(100.25f, -1000.0f, 5000.0f));
    // Nothing else is far from the runner: its first pass finds the one.
    m_Sync.Advance(1501);
    m_Sync.Frame();
    std::vector<RecordedSend> lists = m_Sync.SentTo(197, m_pRunner);
    ASSERT_EQ(lists.size(), 1u);
    Bytes payload = PayloadOf(lists[0]);
    PayloadReader r(payload);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), -15536) << "z: 50000 wraps in 16 bits";
    EXPECT_EQ(static_cast<int16_t>(r.U16()), -10000);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), 1002);
    EXPECT_EQ(r.U8(), far->GetId());
    // The far player sees the three others as far, newest first.
    std::vector<RecordedSend> own = m_Sync.SentTo(197, far);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(PayloadOf(own[0])[0], 3);
    EXPECT_EQ(PayloadOf(own[0])[7], m_pViewerB->GetId());
}

TEST_F(SyncRelayTest, WithNoFarPlayerNothingIsSentUnlessTheWorldChanged) {
    m_Sync.Advance(1500);
    m_Sync.Frame();
    EXPECT_TRUE(m_Sync.Sends().Of(197).empty()) << "exactly 1500 ms is not more than the period";
    m_Sync.Advance(1);
    m_Sync.Frame();
    EXPECT_TRUE(m_Sync.Sends().Of(197).empty());
    // A world change sends one list at the next pass, even an empty one.
    m_pRunner->SetWorld(2);
    m_Sync.Advance(1501);
    m_Sync.Frame();
    std::vector<RecordedSend> lists = m_Sync.SentTo(197, m_pRunner);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(PayloadOf(lists[0]), Bytes{0});
    m_Sync.Advance(1501);
    m_Sync.Frame();
    EXPECT_EQ(m_Sync.SentTo(197, m_pRunner).size(), 1u) << "once";
}

TEST_F(SyncRelayTest, APlayerWithoutSyncFor4000MsGoesAwayOnceAndAnySyncBringsItBack) {
    m_Sync.Advance(4000);
    m_Sync.Frame();
    EXPECT_TRUE(CallsOf(kEventAwayChange).empty());
    m_Sync.Advance(1);
    m_Sync.Frame();
    m_Sync.Frame();
    std::vector<HookCall> away = CallsOf(kEventAwayChange);
    ASSERT_EQ(away.size(), 3u) << "one each";
    for (const HookCall& call : away) {
        EXPECT_EQ(call.b, 1);
    }
    EXPECT_TRUE(m_pRunner->IsAway());
    g_HookCalls.clear();
    m_pRunner->ClearSpawned();  // spawned or not, a sync brings it back
    m_Sync.SendOnFoot(m_pRunner, 0, StandingRecord(CVector()));
    ASSERT_EQ(CallsOf(kEventAwayChange).size(), 1u);
    EXPECT_EQ(CallsOf(kEventAwayChange)[0].a, m_pRunner->GetId());
    EXPECT_EQ(CallsOf(kEventAwayChange)[0].b, 0);
    EXPECT_FALSE(m_pRunner->IsAway());
}

// Shots go to the viewers and the shooter at most every 500 ms, only for
// the weapons whose shots others see; a shot that is not finite is dropped
// without taking the period.
TEST_F(SyncRelayTest, ShotsAreRelayedAtMostEvery500Ms) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CVector from(5000.0f, 1, 2);  // clamped to the world box on the way
    CVector to(3, 4, 5);
    CVector bad(nan, 0, 0);
    m_pRunner->RelayShot(28, &bad, &to);
    m_pRunner->RelayShot(28, &from, &bad);
    m_pRunner->RelayShot(24, &from, &to);
    EXPECT_TRUE(m_Sync.Sends().Of(198).empty());
    m_pRunner->RelayShot(28, &from, &to);
    m_Sync.Advance(300);
    m_pRunner->RelayShot(29, &from, &to);
    std::vector<RecordedSend> shots = m_Sync.Sends().Of(198);
    ASSERT_EQ(shots.size(), 3u) << "two viewers and the shooter, once";
    Bytes payload = PayloadOf(shots[0]);
    PayloadReader r(payload);
    EXPECT_EQ(r.U32(), m_pRunner->GetKey());
    EXPECT_EQ(r.U8(), 28);
    r.U32();
    r.U32();
    EXPECT_EQ(r.F32(), 1550.0f);
    // More than 500 ms must have passed: 500 is not enough, 501 is.
    m_Sync.Advance(200);
    m_pRunner->RelayShot(29, &from, &to);
    EXPECT_EQ(m_Sync.Sends().Of(198).size(), 3u) << "500 ms after the relayed shot";
    m_Sync.Advance(1);
    m_pRunner->RelayShot(29, &from, &to);
    EXPECT_EQ(m_Sync.Sends().Of(198).size(), 6u) << "501 ms after the relayed shot";
}

TEST_F(SyncRelayTest, ByteRelaysReachTheViewersWithTheKey) {
    m_pRunner->Relay168(1, 2);
    m_pRunner->Relay169(0x01020304u, 5, 6);
    m_pRunner->Relay172(7, 8, 9);
    m_pRunner->SendPair167(10, 11);
    Bytes key;
    PutU32(&key, m_pRunner->GetKey());
    struct Expected {
        int id;
        Bytes tail;
        size_t count;
    } expected[] = {
        {168, {1, 2}, 2},
        {169, {1, 2, 3, 4, 5, 6}, 2},
        {164, {7, 8, 9}, 2},
        {167, {10, 11}, 3},  // and the player itself
    };
    for (const Expected& e : expected) {
        std::vector<RecordedSend> sends = m_Sync.Sends().Of(e.id);
        ASSERT_EQ(sends.size(), e.count) << e.id;
        Bytes payload = key;
        payload.insert(payload.end(), e.tail.begin(), e.tail.end());
        EXPECT_EQ(PayloadOf(sends[0]), payload) << e.id;
    }
    EXPECT_EQ(m_Sync.Sends().Of(167).back().nPlayerIndex, m_pRunner->GetId());
}

TEST_F(SyncRelayTest, APlayerBeingDeletedRelaysOnlyTheThirdByteMessage) {
    m_pRunner->Lock();
    m_Sync.Server().Pool()->Delete(m_pRunner->GetId(), DISCONNECT_QUIT);
    m_Sync.Sends().Clear();
    m_pRunner->Relay168(1, 2);
    m_pRunner->Relay169(1, 2, 3);
    m_pRunner->SendPair167(1, 2);
    m_pRunner->Relay172(1, 2, 3);
    EXPECT_EQ(m_Sync.Sends().Sent().size(), m_Sync.Sends().Of(164).size());
    m_pRunner->Release();
}

}  // namespace

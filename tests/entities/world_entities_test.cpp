// Objects, checkpoints and spheres on an in-process server, as bots see
// them: the messages of a move, a late viewer's view of it, the reports of
// shots and touches, owned checkpoints and the entry reports. Players are
// put in the spawned state through the test server's seam.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/ticks.h"
#include "server/entities/object.h"
#include "server/net/client_messages.h"
#include "server/plugins/plugin_manager.h"
#include "tests/bot/bot.h"
#include "tests/players/player_server.h"

namespace {

constexpr int kObjectCreate = 206;
constexpr int kObjectMoveTo = 211;
constexpr int kCheckpointCreate = 260;
constexpr int kObjectShotId = ClientMessageId(ClientMessage::ObjectShot);
constexpr int kObjectTouchId = ClientMessageId(ClientMessage::ObjectTouch);
constexpr int kCheckpointEventId = ClientMessageId(ClientMessage::CheckpointEvent);
constexpr int kEventObjectShot = 28;
constexpr int kEventObjectTouched = 29;
constexpr int kEventCheckpointEntered = 42;
constexpr int kEventCheckpointExited = 43;

PluginFunctionTable* Table() {
    return CurrentSlots();
}

// A vec3 on the wire is z, y, x.
CVector ReadVec3(PayloadReader* in) {
    // Three statements, because the order in which function arguments are evaluated is not fixed;
    // reading inside the constructor call could swap the axes.
    float z = in->F32();
    float y = in->F32();
    float x = in->F32();
    return CVector(x, y, z);
}

// The server is a member, so a test starts with a fresh one, and ids count from 0 again.
class WorldEntitiesTest : public testing::Test {
protected:
    // Joins first and places second, as only a joined player has an object to place. Null means
    // the join failed, which the caller has to check.
    CPlayer* JoinSpawned(Bot* bot, const char* name, const CVector& position) {
        CPlayer* player = m_Server.Join(bot, name);
        if (player != nullptr) {
            m_Server.PlaceSpawned(player, position);
        }
        return player;
    }
    // Runs frames until a plugin saw the event, or a few seconds passed.
    bool FramesUntilEvent(const std::vector<Bot*>& bots, int32_t event) {
        // Stops at the first sighting. A test that claims there was only one event has to run more
        // frames afterwards, as those below do.
        for (int i = 0; i < 400 && CallsOf(event).empty(); i++) {
            m_Server.RunFrames(bots, 5);
        }
        return !CallsOf(event).empty();
    }

    PlayerServer m_Server;
};

TEST_F(WorldEntitiesTest, LongMoveTravelsOnceAndALateViewerGetsWhatIsLeft) {
    Bot viewerBot;
    ASSERT_NE(JoinSpawned(&viewerBot, "Viewer", CVector(0, 0, 10)), nullptr);
    int32_t id = Table()->CreateObject(100, 0, 10.0f, 0.0f, 10.0f, 255);
    ASSERT_EQ(id, 0);
    // The viewer must have the object before it is moved; otherwise it could get the move inside
    // the create message and no separate move message.
    ASSERT_TRUE(m_Server.FramesUntil(&viewerBot, kObjectCreate));
    ASSERT_EQ(Table()->MoveObjectTo(id, 100.0f, 0.0f, 10.0f, 70000), 1);
    ASSERT_TRUE(m_Server.FramesUntil(&viewerBot, kObjectMoveTo));

    Bytes move = viewerBot.All(kObjectMoveTo)[0].payload;
    PayloadReader in(move);
    EXPECT_EQ(in.U16(), id);
    // The field holds 16 bits, so 70000 arrives as 70000 - 65536 = 4464. The create message read
    // further down carries the time left in 32 bits.
    EXPECT_EQ(in.U16(), 4464);  // 70000 in 16 bits
    CVector start = ReadVec3(&in);
    CVector target = ReadVec3(&in);
    EXPECT_FLOAT_EQ(start.x, 10.0f);
    EXPECT_FLOAT_EQ(target.x, 100.0f);
    EXPECT_EQ(in.Remaining(), 0u);

    Bot lateBot;
    // Joins far away, so the object is not created for this bot while the move gets under way.
    CPlayer* late = JoinSpawned(&lateBot, "Late", CVector(1500, 1500, 10));
    ASSERT_NE(late, nullptr);
    m_Server.RunFrames({&viewerBot, &lateBot}, 200);
    EXPECT_EQ(lateBot.Count(kObjectCreate), 0);
    m_Server.PlaceSpawned(late, CVector(0, 0, 10));
    ASSERT_TRUE(m_Server.FramesUntil(&lateBot, kObjectCreate));
    Bytes create = lateBot.All(kObjectCreate)[0].payload;
    PayloadReader created(create);
    EXPECT_EQ(created.U16(), id);
    EXPECT_EQ(created.U16(), 100);
    EXPECT_EQ(created.U8(), 255);
    CVector now = ReadVec3(&created);
    created.Raw(16);                // the rotation
    EXPECT_EQ(created.U8(), 0);     // report flags
    EXPECT_EQ(created.U8(), 0x01);  // moving, not rotating
    uint32_t left = created.U32();
    // At least 200 ms of frames ran since the move; 150 leaves some slack. The lower bound allows
    // the steps in between almost ten seconds.
    EXPECT_LT(left, 70000u - 150u);
    EXPECT_GT(left, 60000u);
    // The late viewer gets the place reached so far, not the start at 10, along with the unchanged
    // target.
    EXPECT_GT(now.x, 10.0f);
    EXPECT_FLOAT_EQ(ReadVec3(&created).x, 100.0f);
    EXPECT_EQ(created.Remaining(), 0u);
}

// A global, because the tick source is a plain function without an argument to carry state.
uint32_t g_nFakeTick = 0;
uint32_t FakeTick() {
    return g_nFakeTick;
}

// A move that starts 256 ms before the tick wraps and lasts a second: with
// unsigned comparisons its end (below its start) would count as reached at
// once, or never.
TEST(ObjectTickWrapTest, MoveAcrossTheWrapFinishesOnTime) {
    // Set before the server is built, so that the server never reads the real clock.
    PlatformSetTickSourceForTest(FakeTick);
    {
        g_nFakeTick = 0xFFFFFF00u;
        PlayerServer server;
        // One frame at the fake tick before the move starts, so the server has already run at the
        // starting time.
        server.Server()->Process();
        int32_t id = Table()->CreateObject(100, 0, 0.0f, 0.0f, 10.0f, 255);
        ASSERT_EQ(Table()->MoveObjectTo(id, 100.0f, 0.0f, 10.0f, 1000), 1);
        CObject* object = server.Server()->GetObjectPool()->Get(id);
        float x = 0;
        // Adds up to 999 ms. The tick goes from 0xFFFFFF00 to 0xFFFFFFFA, six before the wrap,
        // then to 0xF4 and 0x2E7, and the move must still be running at each stop.
        for (uint32_t step : {250u, 250u, 499u}) {
            g_nFakeTick += step;
            server.Server()->Process();
            EXPECT_TRUE(object->IsMoving()) << g_nFakeTick;
        }
        Table()->GetObjectPosition(id, &x, nullptr, nullptr);
        // 999 of 1000 ms over a distance of 100 gives 99.9.
        EXPECT_NEAR(x, 99.9f, 0.01f);
        g_nFakeTick += 1;  // 1000 ms after the start, past the wrap
        server.Server()->Process();
        EXPECT_FALSE(object->IsMoving());
        Table()->GetObjectPosition(id, &x, nullptr, nullptr);
        // Compared exactly: a finished move must leave the object on its target, without a
        // rounding rest.
        EXPECT_EQ(x, 100.0f);
    }
    // Takes the fake out only after the inner block has destroyed the server, so the server
    // doesn't see time jump, and later tests don't run on a standing clock.
    PlatformSetTickSourceForTest(nullptr);
}

// An object at (0, 0, 10) read at ticks the test sets, frame by frame.
class ObjectGlideTest : public testing::Test {
protected:
    ObjectGlideTest() {
        g_nFakeTick = 1000;
        PlatformSetTickSourceForTest(FakeTick);
        m_pServer = std::make_unique<PlayerServer>();
        m_pServer->Server()->Process();
        m_nId = Table()->CreateObject(100, 0, 0.0f, 0.0f, 10.0f, 255);
    }
    ~ObjectGlideTest() override {
        m_pServer.reset();
        PlatformSetTickSourceForTest(nullptr);
    }
    void FrameAt(uint32_t tick) {
        g_nFakeTick = tick;
        m_pServer->Server()->Process();
    }
    float X() {
        float x = 0;
        Table()->GetObjectPosition(m_nId, &x, nullptr, nullptr);
        return x;
    }

    std::unique_ptr<PlayerServer> m_pServer;
    int32_t m_nId = -1;
};

// An offset given during a move adds to that move's target, and the new
// move starts where the object is then, not where it was last worked out.
TEST_F(ObjectGlideTest, AnOffsetDuringAMoveStartsFromWhereTheObjectIs) {
    ASSERT_EQ(Table()->MoveObjectTo(m_nId, 100.0f, 0.0f, 10.0f, 1000), 1);
    FrameAt(1250);  // a quarter of the way, not yet worked out: x 25
    ASSERT_EQ(Table()->MoveObjectBy(m_nId, 10.0f, 0.0f, 0.0f, 1000), 1);
    FrameAt(1750);
    EXPECT_FLOAT_EQ(X(), 67.5f) << "halfway from 25 to 110";
    FrameAt(2250);
    EXPECT_EQ(X(), 110.0f);
}

// Halfway through a timed quarter turn about z a reader gets the eighth
// turn, not the target.
TEST_F(ObjectGlideTest, ARotationReadHalfwayThroughATurnIsBetweenItsEnds) {
    const float half = std::sqrt(0.5f);
    ASSERT_EQ(Table()->RotateObjectTo(m_nId, 0.0f, 0.0f, half, half, 1000), 1);
    FrameAt(1500);
    float x = 1, y = 1, z = 0, w = 0;
    Table()->GetObjectRotation(m_nId, &x, &y, &z, &w);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);
    EXPECT_NEAR(z, 0.38268343f, 1e-5f);  // sin 22.5 degrees
    EXPECT_NEAR(w, 0.92387953f, 1e-5f);
    FrameAt(2000);
    Table()->GetObjectRotation(m_nId, &x, &y, &z, &w);
    EXPECT_EQ(z, half);
    EXPECT_EQ(w, half);
}

TEST_F(WorldEntitiesTest, ShotsAndTouchesCountOnlyFromPlayersWhoStreamTheObject) {
    Bot nearBot;
    Bot farBot;
    CPlayer* nearPlayer = JoinSpawned(&nearBot, "Near", CVector(0, 0, 10));
    CPlayer* farPlayer = JoinSpawned(&farBot, "Far", CVector(1500, 1500, 10));
    ASSERT_NE(nearPlayer, nullptr);
    ASSERT_NE(farPlayer, nullptr);
    int32_t id = Table()->CreateObject(100, 0, 10.0f, 0.0f, 10.0f, 255);
    // A report counts only once the object has been streamed to the player, so the near bot waits
    // for it before reporting.
    ASSERT_TRUE(m_Server.FramesUntil(&nearBot, kObjectCreate));

    // Both bots report; only the one that has the object counts.
    struct Report {
        int id;
        Bytes payload;
        int32_t event;
    };
    Bytes objectId;
    PutU16(&objectId, static_cast<uint16_t>(id));
    // A shot is the object's id in two bytes plus the weapon; a touch is the id alone. The 22
    // comes back as the third value of the event.
    Bytes shot = objectId;
    shot.push_back(22);
    for (const Report& report : {Report{kObjectShotId, shot, kEventObjectShot},
                                 Report{kObjectTouchId, objectId, kEventObjectTouched}}) {
        // The far bot reports first, and frames go on after the first event, so a wrongly accepted
        // report has time to show up as a second call.
        farBot.Send(report.id, report.payload);
        nearBot.Send(report.id, report.payload);
        ASSERT_TRUE(FramesUntilEvent({&nearBot, &farBot}, report.event));
        m_Server.RunFrames({&nearBot, &farBot}, 100);
        std::vector<HookCall> calls = CallsOf(report.event);
        ASSERT_EQ(calls.size(), 1u) << report.id;
        EXPECT_EQ(calls[0].a, id);
        EXPECT_EQ(calls[0].b, nearPlayer->GetId());
    }
    EXPECT_EQ(CallsOf(kEventObjectShot)[0].c, 22);
}

Bytes PlaceReport(int32_t id, bool entered) {
    Bytes payload;
    PutU16(&payload, static_cast<uint16_t>(id));
    // The flag is a single bit, and the first bit of a byte on the wire is its highest, hence 0x80
    // and not 1.
    payload.push_back(entered ? 0x80 : 0x00);
    return payload;
}

TEST_F(WorldEntitiesTest, OwnedCheckpointIsTheOwnersAlone) {
    Bot ownerBot;
    Bot otherBot;
    CPlayer* owner = JoinSpawned(&ownerBot, "Owner", CVector(0, 0, 10));
    CPlayer* other = JoinSpawned(&otherBot, "Other", CVector(0, 0, 10));
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(other, nullptr);
    // The first argument is the owner's id; another test passes -1 for a checkpoint without an
    // owner.
    int32_t id =
        Table()->CreateCheckpoint(owner->GetId(), 0, 10.0f, 0.0f, 10.0f, 1, 2, 3, 4, 10.0f);
    ASSERT_EQ(id, 0);
    EXPECT_EQ(Table()->GetCheckpointOwner(id), owner->GetId());
    ASSERT_TRUE(m_Server.FramesUntil(&ownerBot, kCheckpointCreate));
    Bytes create = ownerBot.All(kCheckpointCreate)[0].payload;
    PayloadReader in(create);
    EXPECT_EQ(in.U16(), id);
    EXPECT_FLOAT_EQ(ReadVec3(&in).x, 10.0f);
    EXPECT_EQ(in.Raw(4), (Bytes{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(in.F32(), 10.0f);
    EXPECT_EQ(in.Remaining(), 0u);

    // The owner stands exactly on the surface: that counts as inside. The
    // other player stands there too but does not see the checkpoint.
    otherBot.Send(kCheckpointEventId, PlaceReport(id, true));
    // Leaving before having entered must raise nothing, which the check for no exit events
    // confirms.
    ownerBot.Send(kCheckpointEventId, PlaceReport(id, false));
    ownerBot.Send(kCheckpointEventId, PlaceReport(id, true));
    ASSERT_TRUE(FramesUntilEvent({&ownerBot, &otherBot}, kEventCheckpointEntered));
    m_Server.RunFrames({&ownerBot, &otherBot}, 100);
    EXPECT_EQ(otherBot.Count(kCheckpointCreate), 0);
    std::vector<HookCall> entered = CallsOf(kEventCheckpointEntered);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].a, id);
    EXPECT_EQ(entered[0].b, owner->GetId());
    EXPECT_TRUE(CallsOf(kEventCheckpointExited).empty());

    // Once the owner has left, the checkpoint is nobody's, also when the
    // next player takes the owner's slot.
    int32_t slot = owner->GetId();
    ownerBot.Disconnect();
    // The server notices the departure only while frames run, so they run until the slot is empty
    // or the rounds are used up.
    for (int i = 0; i < 400 && m_Server.Pool()->Get(slot) != nullptr; i++) {
        m_Server.RunFrames({&otherBot}, 5);
    }
    ASSERT_EQ(m_Server.Pool()->Get(slot), nullptr);
    EXPECT_EQ(Table()->GetCheckpointOwner(id), -1);
    // Puts a new player on the same slot number. An owner remembered only as that number would now
    // match the wrong player.
    CPlayer* next = m_Server.Add(slot, "Next");
    ASSERT_NE(next, nullptr);
    m_Server.PlaceSpawned(next, CVector(0, 0, 10));
    EXPECT_EQ(Table()->GetCheckpointOwner(id), -1);
    EXPECT_EQ(Table()->IsCheckpointStreamedForPlayer(id, slot), 0);
}

TEST_F(WorldEntitiesTest, CheckpointInAnotherWorldCannotBeEntered) {
    Bot bot;
    CPlayer* player = JoinSpawned(&bot, "Walker", CVector(0, 0, 10));
    ASSERT_NE(player, nullptr);
    int32_t seen = Table()->CreateCheckpoint(-1, 0, 0.0f, 0.0f, 10.0f, 1, 2, 3, 4, 5.0f);
    // Same place and size as the other, so the world 77 is the only thing that can keep the player
    // out.
    int32_t unseen = Table()->CreateCheckpoint(-1, 77, 0.0f, 0.0f, 10.0f, 1, 2, 3, 4, 5.0f);
    EXPECT_EQ(Table()->GetCheckpointOwner(seen), -1);
    bot.Send(kCheckpointEventId, PlaceReport(unseen, true));
    bot.Send(kCheckpointEventId, PlaceReport(seen, true));
    ASSERT_TRUE(FramesUntilEvent({&bot}, kEventCheckpointEntered));
    m_Server.RunFrames({&bot}, 100);
    std::vector<HookCall> entered = CallsOf(kEventCheckpointEntered);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].a, seen);
}

}  // namespace

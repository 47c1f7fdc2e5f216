// The function table's object, checkpoint and sphere slots: what each
// answers for an id that names nothing and for an entity marked for
// deletion while an event holds it, in one table; and the families
// round-tripping through the table with a bot receiving their messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/entities/checkpoint.h"
#include "server/entities/object.h"
#include "server/entities/sphere.h"
#include "tests/bot/bot.h"
#include "tests/core/new_server.h"
#include "tests/net/send_recorder.h"
#include "tests/players/player_server.h"

namespace {

PluginFunctionTable* T() {
    return CurrentSlots();
}

// Picks the pool, the capacity and the group of table functions in the helpers below.
enum Kind { OBJECT, CHECKPOINT, SPHERE };

// One function table slot with its other arguments already fixed, so the test can call slots of
// different signatures with nothing but an id.
struct SlotCase {
    const char* name;
    Kind kind;
    // Returns double so that integer and float answers fit one comparison; 32-bit integers and
    // floats convert to it exactly.
    std::function<double(int32_t)> call;
    // The answer for an id that names nothing. It is -1 where 0 would be a real value, as for a
    // world or an owner, and 0 elsewhere.
    double missing;
    // Setters answer 1 on a marked entity and change nothing; getters
    // answer from what is stored.
    bool setter;
};

// Scratch space for the getters' output pointers. The values are not read; the getters just need
// somewhere valid to write.
float g_f[4];
uint8_t g_b[4];

// The deletes are not flagged as setters although they change state: on a marked entity the test
// does not check their answer, just that the entity stays readable and unchanged.
std::vector<SlotCase> Cases() {
    return {
        {"DeleteObject", OBJECT, [](int32_t id) { return T()->DeleteObject(id); }, 0, false},
        {"IsObjectStreamedForPlayer", OBJECT,
         [](int32_t id) { return T()->IsObjectStreamedForPlayer(id, 0); }, 0, false},
        {"GetObjectModel", OBJECT, [](int32_t id) { return T()->GetObjectModel(id); }, 0, false},
        {"SetObjectWorld", OBJECT, [](int32_t id) { return T()->SetObjectWorld(id, 9); }, 0, true},
        {"GetObjectWorld", OBJECT, [](int32_t id) { return T()->GetObjectWorld(id); }, -1, false},
        {"SetObjectAlpha", OBJECT, [](int32_t id) { return T()->SetObjectAlpha(id, 7, 100); }, 0,
         true},
        {"GetObjectAlpha", OBJECT, [](int32_t id) { return T()->GetObjectAlpha(id); }, 0, false},
        {"MoveObjectTo", OBJECT, [](int32_t id) { return T()->MoveObjectTo(id, 1, 2, 3, 500); }, 0,
         true},
        {"MoveObjectBy", OBJECT, [](int32_t id) { return T()->MoveObjectBy(id, 1, 2, 3, 500); }, 0,
         true},
        {"SetObjectPosition", OBJECT,
         [](int32_t id) { return T()->SetObjectPosition(id, 1, 2, 3); }, 0, true},
        {"GetObjectPosition", OBJECT,
         [](int32_t id) { return T()->GetObjectPosition(id, &g_f[0], &g_f[1], &g_f[2]); }, 0,
         false},
        {"RotateObjectTo", OBJECT,
         [](int32_t id) { return T()->RotateObjectTo(id, 0, 0, 1, 0, 500); }, 0, true},
        {"RotateObjectToEuler", OBJECT,
         [](int32_t id) { return T()->RotateObjectToEuler(id, 0, 0, 1, 500); }, 0, true},
        {"RotateObjectBy", OBJECT,
         [](int32_t id) { return T()->RotateObjectBy(id, 0, 0, 1, 0, 500); }, 0, true},
        {"RotateObjectByEuler", OBJECT,
         [](int32_t id) { return T()->RotateObjectByEuler(id, 0, 0, 1, 500); }, 0, true},
        {"GetObjectRotation", OBJECT,
         [](int32_t id) { return T()->GetObjectRotation(id, &g_f[0], &g_f[1], &g_f[2], &g_f[3]); },
         0, false},
        {"GetObjectRotationEuler", OBJECT,
         [](int32_t id) { return T()->GetObjectRotationEuler(id, &g_f[0], &g_f[1], &g_f[2]); }, 0,
         false},
        {"SetObjectShotReport", OBJECT, [](int32_t id) { return T()->SetObjectShotReport(id, 1); },
         0, true},
        {"IsObjectShotReport", OBJECT, [](int32_t id) { return T()->IsObjectShotReport(id); }, 0,
         false},
        {"SetObjectTouchReport", OBJECT,
         [](int32_t id) { return T()->SetObjectTouchReport(id, 1); }, 0, true},
        {"IsObjectTouchReport", OBJECT, [](int32_t id) { return T()->IsObjectTouchReport(id); }, 0,
         false},
        {"DeleteCheckpoint", CHECKPOINT, [](int32_t id) { return T()->DeleteCheckpoint(id); }, 0,
         false},
        {"IsCheckpointStreamedForPlayer", CHECKPOINT,
         [](int32_t id) { return T()->IsCheckpointStreamedForPlayer(id, 0); }, 0, false},
        {"SetCheckpointWorld", CHECKPOINT,
         [](int32_t id) { return T()->SetCheckpointWorld(id, 9); }, 0, true},
        {"GetCheckpointWorld", CHECKPOINT, [](int32_t id) { return T()->GetCheckpointWorld(id); },
         -1, false},
        {"SetCheckpointColour", CHECKPOINT,
         [](int32_t id) { return T()->SetCheckpointColour(id, 9, 9, 9, 9); }, 0, true},
        {"GetCheckpointColour", CHECKPOINT,
         [](int32_t id) {
             return T()->GetCheckpointColour(id, &g_b[0], &g_b[1], &g_b[2], &g_b[3]);
         },
         0, false},
        {"SetCheckpointPosition", CHECKPOINT,
         [](int32_t id) { return T()->SetCheckpointPosition(id, 1, 2, 3); }, 0, true},
        {"GetCheckpointPosition", CHECKPOINT,
         [](int32_t id) { return T()->GetCheckpointPosition(id, &g_f[0], &g_f[1], &g_f[2]); }, 0,
         false},
        {"SetCheckpointRadius", CHECKPOINT,
         [](int32_t id) { return T()->SetCheckpointRadius(id, 99); }, 0, true},
        {"GetCheckpointRadius", CHECKPOINT, [](int32_t id) { return T()->GetCheckpointRadius(id); },
         0.0, false},
        {"GetCheckpointOwner", CHECKPOINT, [](int32_t id) { return T()->GetCheckpointOwner(id); },
         -1, false},
        {"DeleteSphere", SPHERE, [](int32_t id) { return T()->DeleteSphere(id); }, 0, false},
        {"IsSphereStreamedForPlayer", SPHERE,
         [](int32_t id) { return T()->IsSphereStreamedForPlayer(id, 0); }, 0, false},
        {"SetSphereWorld", SPHERE, [](int32_t id) { return T()->SetSphereWorld(id, 9); }, 0, true},
        {"GetSphereWorld", SPHERE, [](int32_t id) { return T()->GetSphereWorld(id); }, -1, false},
        {"SetSphereColour", SPHERE, [](int32_t id) { return T()->SetSphereColour(id, 9, 9, 9); }, 0,
         true},
        {"GetSphereColour", SPHERE,
         [](int32_t id) { return T()->GetSphereColour(id, &g_b[0], &g_b[1], &g_b[2]); }, 0, false},
        {"SetSpherePosition", SPHERE,
         [](int32_t id) { return T()->SetSpherePosition(id, 1, 2, 3); }, 0, true},
        {"GetSpherePosition", SPHERE,
         [](int32_t id) { return T()->GetSpherePosition(id, &g_f[0], &g_f[1], &g_f[2]); }, 0,
         false},
        {"SetSphereRadius", SPHERE, [](int32_t id) { return T()->SetSphereRadius(id, 99); }, 0,
         true},
        {"GetSphereRadius", SPHERE, [](int32_t id) { return T()->GetSphereRadius(id); }, 0.0,
         false},
        {"GetSphereOwner", SPHERE, [](int32_t id) { return T()->GetSphereOwner(id); }, -1, false},
    };
}

// One more than the highest id, so the capacity itself serves as the first id out of range.
// FullPoolsAnswerMinusOne fills the object and sphere pools up to these numbers.
int32_t Capacity(Kind kind) {
    return kind == OBJECT ? 3000 : 2000;
}

// Everything a plugin can read of the entity, to show a setter changed nothing.
std::vector<double> Snapshot(Kind kind, int32_t id) {
    // Zeroed so that a getter that writes nothing yields the same values in two snapshots instead
    // of whatever was on the stack.
    float p[4] = {};
    uint8_t c[4] = {};
    if (kind == OBJECT) {
        T()->GetObjectPosition(id, &p[0], &p[1], &p[2]);
        float q[4] = {};
        T()->GetObjectRotation(id, &q[0], &q[1], &q[2], &q[3]);
        // Exact comparison of two snapshots is sound here, because the floats and small integers
        // widen to double without rounding.
        return {p[0],
                p[1],
                p[2],
                q[0],
                q[1],
                q[2],
                q[3],
                double(T()->GetObjectWorld(id)),
                double(T()->GetObjectAlpha(id)),
                double(T()->IsObjectShotReport(id)),
                double(T()->IsObjectTouchReport(id))};
    }
    if (kind == CHECKPOINT) {
        T()->GetCheckpointPosition(id, &p[0], &p[1], &p[2]);
        T()->GetCheckpointColour(id, &c[0], &c[1], &c[2], &c[3]);
        // The first and last colour components stand for the four, which SetCheckpointColour
        // writes together.
        return {p[0],
                p[1],
                p[2],
                double(c[0]),
                double(c[3]),
                T()->GetCheckpointRadius(id),
                double(T()->GetCheckpointWorld(id))};
    }
    T()->GetSpherePosition(id, &p[0], &p[1], &p[2]);
    T()->GetSphereColour(id, &c[0], &c[1], &c[2]);
    return {
        p[0], p[1], p[2], double(c[0]), T()->GetSphereRadius(id), double(T()->GetSphereWorld(id))};
}

// Answers 1 when the entity is gone at once and 0 when it was merely marked because something
// still holds it.
int32_t Delete(Kind kind, int32_t id) {
    if (kind == OBJECT) {
        return T()->DeleteObject(id);
    }
    return kind == CHECKPOINT ? T()->DeleteCheckpoint(id) : T()->DeleteSphere(id);
}

IRefCounter* Find(Kind kind, int32_t id) {
    CServer* server = g_pTestServer;
    if (kind == OBJECT) {
        return server->GetObjectPool()->Get(id);
    }
    if (kind == CHECKPOINT) {
        return server->GetCheckpointPool()->Get(id);
    }
    return server->GetSpherePool()->Get(id);
}

// Entities are made in world 0, and checkpoints and spheres with owner -1. Each create answers the
// lowest free id, which the tests rely on to know the ids beforehand.
int32_t Create(Kind kind) {
    if (kind == OBJECT) {
        return T()->CreateObject(5, 0, 10, 20, 30, 200);
    }
    if (kind == CHECKPOINT) {
        return T()->CreateCheckpoint(-1, 0, 10, 20, 30, 1, 2, 3, 4, 5);
    }
    return T()->CreateSphere(-1, 0, 10, 20, 30, 1, 2, 3, 5);
}

TEST(EntitySlotsTest, MissingAndMarkedEntitiesAnswerAsTheConventionsSay) {
    PlayerServer server;
    // Ids 0 and 1 of each kind live, 2 free again.
    for (Kind kind : {OBJECT, CHECKPOINT, SPHERE}) {
        for (int32_t id = 0; id < 3; id++) {
            ASSERT_EQ(Create(kind), id);
        }
        ASSERT_EQ(Delete(kind, 2), 1);
    }
    SendRecorder sends(g_pTestServer->GetNetwork());
    for (const SlotCase& c : Cases()) {
        // An id out of range on either side, and a free one.
        for (int32_t id : {-1, Capacity(c.kind), 2}) {
            EXPECT_EQ(c.call(id), c.missing) << c.name << " id " << id;
        }
        // Entity 1, held by an event in progress, is only marked by a delete.
        IRefCounter* held = Find(c.kind, 1);
        held->Lock();
        std::vector<double> before = Snapshot(c.kind, 1);
        if (c.setter) {
            sends.Clear();
            EXPECT_EQ(c.call(1), 1) << c.name << " (live)";
        }
        ASSERT_EQ(c.kind == OBJECT       ? T()->DeleteObject(1)
                  : c.kind == CHECKPOINT ? T()->DeleteCheckpoint(1)
                                         : T()->DeleteSphere(1),
                  0);
        before = Snapshot(c.kind, 1);
        sends.Clear();
        if (c.setter) {
            EXPECT_EQ(c.call(1), 1) << c.name << " (marked)";
            EXPECT_TRUE(sends.Sent().empty()) << c.name;
        } else {
            c.call(1);
        }
        EXPECT_EQ(Snapshot(c.kind, 1), before) << c.name;
        EXPECT_TRUE(held->Release()) << c.name;
        ASSERT_EQ(Create(c.kind), 1) << c.name;
    }
}

// Ids are handed out in rising order up to the capacity, and the create after that is refused.
// Object ids start at 0 although the spheres are already full, so the two pools do not share their
// room.
TEST(EntitySlotsTest, FullPoolsAnswerMinusOne) {
    PlayerServer server;
    for (int i = 0; i < 2000; i++) {
        ASSERT_EQ(T()->CreateSphere(-1, 0, 0, 0, 0, 1, 2, 3, 5), i);
    }
    EXPECT_EQ(T()->CreateSphere(-1, 0, 0, 0, 0, 1, 2, 3, 5), -1);
    for (int i = 0; i < 3000; i++) {
        ASSERT_EQ(T()->CreateObject(1, 0, 0, 0, 0, 255), i);
    }
    EXPECT_EQ(T()->CreateObject(1, 0, 0, 0, 0, 255), -1);
}

// The families through the table, with a spawned bot next to the entities
// receiving every message they send.
class EntitySlotsRoundTripTest : public testing::Test {
protected:
    // The bot stands at (0, 0, 10), ten units from where the tests create their entities, so they
    // stream to it. Its join messages are dropped, so the tests start from an empty list.
    void SetUp() override {
        CPlayer* player = m_Server.Join(&m_Bot, "Watcher");
        ASSERT_NE(player, nullptr);
        m_Server.PlaceSpawned(player, CVector(0, 0, 10));
        m_Bot.ClearMessages();
    }
    // The next message with the id that the bot receives.
    Bytes Next(int id) {
        // Runs server frames until the message arrives. If it does not, the empty result fails the
        // caller's comparison instead of indexing an empty list.
        if (!m_Server.FramesUntil(&m_Bot, id)) {
            return Bytes();
        }
        // Takes the oldest message with the id and then drops the rest, those with other ids
        // included. A test therefore has to ask for messages in the order in which it causes them.
        Bytes payload = m_Bot.All(id)[0].payload;
        m_Bot.ClearMessages();
        return payload;
    }
    // The leading id of the entity messages, cut to 16 bits.
    static Bytes Id(int32_t id) {
        Bytes out;
        PutU16(&out, static_cast<uint16_t>(id));
        return out;
    }
    // Takes the first part by value, so the caller's bytes are not changed by the append.
    static Bytes Cat(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static Bytes Floats(std::initializer_list<float> values) {
        Bytes out;
        for (float f : values) {
            PutF32(&out, f);
        }
        return out;
    }

    // Declared before the bot, so the bot is destroyed first, while the server still exists.
    PlayerServer m_Server;
    Bot m_Bot;
};

TEST_F(EntitySlotsRoundTripTest, Objects) {
    // Wide arguments are cut to the width they are stored in: model 0x10005 becomes 5 and alpha
    // 0x1FF becomes 255.
    int32_t id = T()->CreateObject(0x10005, 0, 10, 0, 10, 0x1FF);
    ASSERT_EQ(id, 0);
    Bytes create = Next(206);
    // 35 bytes in all. The 12 and 16 are the sizes of a position of three floats and a rotation of
    // four.
    ASSERT_EQ(create.size(), 2u + 2 + 1 + 12 + 16 + 2);
    EXPECT_EQ(T()->GetObjectModel(id), 5);
    EXPECT_EQ(T()->GetObjectAlpha(id), 255);

    // Alpha 0x180 keeps its low byte 0x80, and the time 0x12345 its low 16 bits 0x2345, sent high
    // byte first.
    EXPECT_EQ(T()->SetObjectAlpha(id, 0x180, 0x12345), 1);
    EXPECT_EQ(Next(208), Cat(Id(id), Bytes{0x80, 0x23, 0x45}));
    // Both reports travel in one byte, shot as 0x01 and touch as 0x02, and each change sends the
    // whole byte. With both on it is 0x03, and turning touch off leaves 0x01.
    EXPECT_EQ(T()->SetObjectShotReport(id, 1), 1);
    EXPECT_EQ(Next(209), Cat(Id(id), Bytes{0x01}));
    EXPECT_EQ(T()->SetObjectTouchReport(id, 1), 1);
    EXPECT_EQ(Next(209), Cat(Id(id), Bytes{0x03}));
    EXPECT_EQ(T()->SetObjectShotReport(id, 1), 1);  // unchanged: nothing is sent
    EXPECT_EQ(T()->IsObjectShotReport(id), 1);
    // This also proves that the repeated shot report sent nothing: a message from it would carry
    // 0x03 and be the first one found here.
    EXPECT_EQ(T()->SetObjectTouchReport(id, 0), 1);
    EXPECT_EQ(Next(209), Cat(Id(id), Bytes{0x01}));
    EXPECT_EQ(T()->IsObjectTouchReport(id), 0);

    // Object positions are sent as z, y, x, so (20, 0, -500) arrives as -100, 0, 20 once z is
    // limited to -100.
    EXPECT_EQ(T()->SetObjectPosition(id, 20, 0, -500), 1);  // z is kept in the box
    EXPECT_EQ(Next(213), Cat(Id(id), Floats({-100, 0, 20})));
    // Relative to the stored x of 20, so the object lands on 25. A negative time is treated like
    // none, hence message 213 and not the timed move 211.
    EXPECT_EQ(T()->MoveObjectBy(id, 5, 0, 0, -10), 1);  // no time: a jump
    EXPECT_EQ(Next(213), Cat(Id(id), Floats({-100, 0, 25})));
    // 800 is 0x0320. The message then carries the start and the target, both as z, y, x, so the
    // client gets both ends of the move.
    EXPECT_EQ(T()->MoveObjectTo(id, 30, 0, -100, 800), 1);
    EXPECT_EQ(Next(211), Cat(Cat(Id(id), Bytes{0x03, 0x20}), Floats({-100, 0, 25, -100, 0, 30})));

    // A rotation is kept as given; one given as a turn is normalised.
    EXPECT_EQ(T()->RotateObjectTo(id, 0, 0, 2, 0, 0), 1);
    // The four components go out in reverse order too, so (0, 0, 2, 0) arrives as 0, 2, 0, 0.
    EXPECT_EQ(Next(212), Cat(Id(id), Floats({0, 2, 0, 0})));
    float q[4] = {};
    EXPECT_EQ(T()->GetObjectRotation(id, &q[0], &q[1], &q[2], &q[3]), 1);
    EXPECT_EQ(q[2], 2.0f);
    // (0, 0, 0, 3) is the identity turn scaled by 3: the direction stays as it was, and
    // normalising brings the stored 2 down to 1.
    EXPECT_EQ(T()->RotateObjectBy(id, 0, 0, 0, 3, 0), 1);
    Next(212);
    EXPECT_EQ(T()->GetObjectRotation(id, &q[0], &q[1], &q[2], &q[3]), 1);
    EXPECT_FLOAT_EQ(q[2], 1.0f);
    // With a time, the message holds the id, the time 600 as 0x0258, and two rotations of 16 bytes
    // each.
    EXPECT_EQ(T()->RotateObjectTo(id, 1, 0, 0, 0, 600), 1);
    Bytes turn = Next(210);
    EXPECT_EQ(turn.size(), 2u + 2 + 16 + 16);
    EXPECT_EQ(Bytes(turn.begin() + 2, turn.begin() + 4), (Bytes{0x02, 0x58}));

    // Another world: the bot no longer sees it, and gets it back with its world.
    EXPECT_EQ(T()->SetObjectWorld(id, 0x10000 + 77), 1);
    // The world 0x10000 + 77 is cut to 77, which the bot is not in, so it gets a removal.
    EXPECT_EQ(Next(207), Id(id));
    EXPECT_EQ(T()->GetObjectWorld(id), 77);
    EXPECT_EQ(T()->IsObjectStreamedForPlayer(id, 0), 0);
    EXPECT_EQ(T()->SetObjectWorld(id, 0), 1);
    // Coming back into view is a full create message, because the client dropped the object on the
    // removal.
    EXPECT_FALSE(Next(206).empty());
    EXPECT_EQ(T()->IsObjectStreamedForPlayer(id, 0), 1);
    // Nothing holds the object here, so the delete takes effect at once and answers 1, and the id
    // then answers like one that names nothing.
    EXPECT_EQ(T()->DeleteObject(id), 1);
    EXPECT_EQ(Next(207), Id(id));
    EXPECT_EQ(T()->GetObjectWorld(id), -1);
}

TEST_F(EntitySlotsRoundTripTest, Checkpoints) {
    // World 0x10000 is cut to 0, which keeps the checkpoint visible to the bot, and the first
    // colour component 0x101 is cut to 1. Unlike objects, checkpoints send their position as x, y,
    // z.
    int32_t id = T()->CreateCheckpoint(-1, 0x10000, 10, 0, 10, 0x101, 2, 3, 4, 6.5f);
    ASSERT_EQ(id, 0);
    EXPECT_EQ(Next(260),
              Cat(Cat(Id(id), Floats({10, 0, 10})), Cat(Bytes{1, 2, 3, 4}, Floats({6.5f}))));
    EXPECT_EQ(T()->GetCheckpointWorld(id), 0);
    EXPECT_EQ(T()->SetCheckpointColour(id, 5, 6, 7, 0x108), 1);
    EXPECT_EQ(Next(263), Cat(Id(id), Bytes{5, 6, 7, 8}));
    uint8_t c[4] = {};
    EXPECT_EQ(T()->GetCheckpointColour(id, &c[0], &c[1], &c[2], &c[3]), 1);
    EXPECT_EQ(Bytes(c, c + 4), (Bytes{5, 6, 7, 8}));
    // A negative radius is stored and sent as given. Message 262 serves for both radius and
    // position; the length tells them apart, 6 bytes here and 14 for the position below.
    EXPECT_EQ(T()->SetCheckpointRadius(id, -2.5f), 1);
    EXPECT_EQ(Next(262), Cat(Id(id), Floats({-2.5f})));
    EXPECT_EQ(T()->GetCheckpointRadius(id), -2.5f);
    EXPECT_EQ(T()->SetCheckpointPosition(id, 12, 3, -500), 1);
    EXPECT_EQ(Next(262), Cat(Id(id), Floats({12, 3, -100})));
    float p[3] = {};
    // A null output pointer is skipped, and the other coordinates are still written.
    EXPECT_EQ(T()->GetCheckpointPosition(id, &p[0], nullptr, &p[2]), 1);
    EXPECT_EQ(p[0], 12.0f);
    EXPECT_EQ(p[2], -100.0f);
    EXPECT_EQ(T()->IsCheckpointStreamedForPlayer(id, 0), 1);
    EXPECT_EQ(T()->DeleteCheckpoint(id), 1);
    EXPECT_EQ(Next(261), Id(id));
}

TEST_F(EntitySlotsRoundTripTest, Spheres) {
    // Owner 0 is the bot's player, so this sphere is sent to its owner. The third colour component
    // 0x103 is cut to 3.
    int32_t id = T()->CreateSphere(0, 0, 10, 0, 10, 1, 2, 0x103, 4.0f);
    ASSERT_EQ(id, 0);
    EXPECT_EQ(T()->GetSphereOwner(id), 0);
    EXPECT_EQ(Next(265),
              Cat(Cat(Id(id), Floats({10, 0, 10})), Cat(Bytes{1, 2, 3}, Floats({4.0f}))));
    EXPECT_EQ(T()->SetSphereColour(id, 9, 8, 7), 1);
    EXPECT_EQ(Next(268), Cat(Id(id), Bytes{9, 8, 7}));
    EXPECT_EQ(T()->SetSphereRadius(id, 3.0f), 1);
    EXPECT_EQ(Next(267), Cat(Id(id), Floats({3.0f})));
    EXPECT_EQ(T()->SetSpherePosition(id, 5000, 0, 10), 1);  // x is kept in the box, out of range
    // x is limited from 5000 to 1550, still far from the bot at x 0, so the bot gets a removal in
    // place of a new position.
    EXPECT_EQ(Next(266), Id(id));
    float x = 0;
    EXPECT_EQ(T()->GetSpherePosition(id, &x, nullptr, nullptr), 1);
    EXPECT_EQ(x, 1550.0f);
    EXPECT_EQ(T()->GetSphereRadius(id), 3.0f);
    // The bot has already lost the sphere, so no message is awaited, just the answer for a missing
    // id.
    EXPECT_EQ(T()->DeleteSphere(id), 1);
    EXPECT_EQ(T()->GetSphereRadius(id), 0.0f);
}

}  // namespace

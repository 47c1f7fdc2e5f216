// The pickup slots of the function table and the slots of explosions,
// sounds, the byte pair and the object a player stands on, as a plugin calls them: each
// one's missing value for an id that names nothing, and the round trips.
#include <string>

#include "server/entities/pickup.h"
#include "tests/bot/bot.h"
#include "tests/players/chat_fixture.h"

namespace {

class PickupSlotsTest : public ChatFixture {
protected:
    PluginFunctionTable* F() { return CurrentSlots(); }
};

TEST_F(PickupSlotsTest, IdsThatNameNoPickupAnswerTheMissingValues) {
    float x = 1.0f;
    // The pool is empty here. 0 and 1999 are the ends of the slot range and hold nothing, while -1
    // and 2000 lie just outside it; both kinds must answer alike.
    for (int32_t id : {-1, 0, 1999, 2000}) {
        EXPECT_EQ(F()->DeletePickup(id), 0) << id;
        EXPECT_EQ(F()->IsPickupStreamedForPlayer(id, 0), 0) << id;
        EXPECT_EQ(F()->SetPickupWorld(id, 3), 0) << id;
        EXPECT_EQ(F()->GetPickupWorld(id), -1) << id;
        EXPECT_EQ(F()->GetPickupAlpha(id), 0) << id;
        EXPECT_EQ(F()->SetPickupAlpha(id, 9), 0) << id;
        EXPECT_EQ(F()->IsPickupAutomatic(id), 0) << id;
        EXPECT_EQ(F()->SetPickupAutomatic(id, 1), 0) << id;
        EXPECT_EQ(F()->SetPickupRespawnTime(id, 10), 0) << id;
        EXPECT_EQ(F()->GetPickupRespawnTime(id), -1) << id;
        EXPECT_EQ(F()->RefreshPickup(id), 0) << id;
        EXPECT_EQ(F()->GetPickupPosition(id, &x, &x, &x), 0) << id;
        EXPECT_EQ(F()->SetPickupPosition(id, 1, 2, 3), 0) << id;
        EXPECT_EQ(F()->GetPickupModel(id), 0) << id;
        EXPECT_EQ(F()->GetPickupQuantity(id), 0) << id;
    }
    // GetPickupPosition was given this variable for all three outputs, so the old 1.0f shows that
    // a failed call writes none of them.
    EXPECT_EQ(x, 1.0f);
}

TEST_F(PickupSlotsTest, ValuesRoundTrip) {
    // Several arguments are too wide or too large on purpose: x is 5000, alpha is 0x1FF and the
    // automatic argument is 7, which must read back as 1.
    int32_t id = F()->CreatePickup(366, 4, 30, 5000.0f, 2.0f, 3.0f, 0x1FF, 7);
    ASSERT_EQ(id, 0);
    EXPECT_EQ(F()->GetPickupModel(id), 366);
    EXPECT_EQ(F()->GetPickupQuantity(id), 30);
    EXPECT_EQ(F()->GetPickupWorld(id), 4);
    EXPECT_EQ(F()->GetPickupAlpha(id), 0xFF);  // the low 8 bits
    EXPECT_EQ(F()->IsPickupAutomatic(id), 1);
    float x = 0, y = 0;
    // A null output pointer is accepted: z is skipped, x and y are still written and the call
    // succeeds.
    EXPECT_EQ(F()->GetPickupPosition(id, &x, &y, nullptr), 1);
    EXPECT_EQ(x, 1550.0f);  // kept in the world box
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(F()->GetPickupRespawnTime(id), 0);
    // A negative time is stored as 0, and the call still reports success.
    EXPECT_EQ(F()->SetPickupRespawnTime(id, -5), 1);
    EXPECT_EQ(F()->GetPickupRespawnTime(id), 0);
    EXPECT_EQ(F()->SetPickupRespawnTime(id, 7000), 1);
    EXPECT_EQ(F()->GetPickupRespawnTime(id), 7000);
    // The world is held in 16 bits, so 0x10005 reads back as 5.
    EXPECT_EQ(F()->SetPickupWorld(id, 0x10005), 1);
    EXPECT_EQ(F()->GetPickupWorld(id), 5);
    EXPECT_EQ(F()->SetPickupAutomatic(id, 0), 1);
    EXPECT_EQ(F()->IsPickupAutomatic(id), 0);
    // The low 11 bits of a key hold the slot and the bits above count its uses, so one refresh
    // adds 1 << 11, or 2048, and leaves the slot part unchanged.
    uint32_t key = m_Server.Server()->GetPickupPool()->Get(id)->GetKey();
    EXPECT_EQ(F()->RefreshPickup(id), 1);
    EXPECT_EQ(m_Server.Server()->GetPickupPool()->Get(id)->GetKey(), key + (1u << 11));
    EXPECT_EQ(F()->DeletePickup(id), 1);
    EXPECT_EQ(F()->GetPickupModel(id), 0);
}

TEST_F(PickupSlotsTest, TheStreamedTestNamesThePlayer) {
    AddSpawned(3, 0, 0);
    // The player stands at the origin: one pickup is 10 units away, the other 1000. Slot 4 has no
    // player, so even the near pickup answers 0 for it.
    int32_t near = F()->CreatePickup(1240, 1, 0, 10, 0, 0, 255, 0);
    int32_t far = F()->CreatePickup(1240, 1, 0, 1000, 0, 0, 255, 0);
    EXPECT_EQ(F()->IsPickupStreamedForPlayer(near, 3), 1);
    EXPECT_EQ(F()->IsPickupStreamedForPlayer(far, 3), 0);
    EXPECT_EQ(F()->IsPickupStreamedForPlayer(near, 4), 0);
}

TEST_F(PickupSlotsTest, ExplosionSoundBytePairAndStandingObject) {
    AddSpawned(2, 0, 0);
    // The message is laid out as id, type, three floats, the key of the player responsible and the
    // flag, which puts the key at bytes 14 to 17 and the flag at byte 18.
    EXPECT_EQ(F()->CreateExplosion(1, 0x102, 0, 0, 0, 2, 0x1FF), 1);
    // Slot 77 is empty, yet the explosion is still made; its key field then holds 0xFFFFFFFF.
    EXPECT_EQ(F()->CreateExplosion(1, 1, 0, 0, 0, 77, 0), 1);  // nobody responsible
    std::vector<RecordedSend> explosions = m_Sends.Of(200);
    ASSERT_EQ(explosions.size(), 2u);
    EXPECT_EQ(explosions[0].bytes[1], 0x02);   // type in one byte
    EXPECT_EQ(explosions[0].bytes[18], 0xFF);  // flag in one byte
    Bytes nobody(explosions[1].bytes.begin() + 14, explosions[1].bytes.begin() + 18);
    EXPECT_EQ(nobody, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // 0x12345 is cut to 0x2345 and sent high byte first.
    EXPECT_EQ(F()->PlaySound(1, 0x12345, 0, 0, 0), 1);
    ASSERT_EQ(m_Sends.Of(201).size(), 1u);
    EXPECT_EQ(m_Sends.Of(201)[0].bytes[1], 0x23);  // the low 16 bits
    EXPECT_EQ(m_Sends.Of(201)[0].bytes[2], 0x45);
    m_Sends.Clear();
    EXPECT_EQ(F()->SendPlayerBytePair(2, 0x1FF, 3), 1);
    // Nobody is in slot 60, so the call answers 0 and sends nothing; the single message counted
    // below belongs to the first call.
    EXPECT_EQ(F()->SendPlayerBytePair(60, 1, 1), 0);
    std::vector<RecordedSend> pairs = m_Sends.Of(167);
    ASSERT_EQ(pairs.size(), 1u);  // no viewers: the player itself
    Bytes pair = {167};
    PutU32(&pair, m_Server.Pool()->Get(2)->GetKey());
    pair.push_back(0xFF);  // the low 8 bits
    pair.push_back(3);
    EXPECT_EQ(pairs[0].bytes, pair);
    EXPECT_EQ(pairs[0].nPlayerIndex, 2);
    EXPECT_EQ(F()->GetPlayerStandingObject(2), -1);  // stands on nothing
    EXPECT_EQ(F()->GetPlayerStandingObject(50), -1);
    // The values 1001 to 4000 name objects, and the object id is the value less 1001: 1500 gives
    // 499. The pairs test both sides of each end of that range.
    const std::pair<uint16_t, int32_t> standing[] = {
        {0, -1}, {12, -1}, {1000, -1}, {1001, 0}, {1500, 499}, {4000, 2999}, {4001, -1}};
    for (const auto& s : standing) {
        EXPECT_EQ(StandingObjectOf(s.first), s.second) << s.first;
    }
}

}  // namespace

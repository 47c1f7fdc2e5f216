// Pickups on a real server with players around them: keys per slot and
// refresh, collection reports by key with the reach, streaming and respawn
// rules, the plugins' say in each collection, respawns across the tick's
// wrap, and the messages each viewer is sent.
#include <string>

#include "server/entities/pickup.h"
#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/players/chat_fixture.h"

namespace {

constexpr int32_t kEventPickAttempt = 22;
constexpr int32_t kEventPicked = 23;
constexpr int32_t kEventPoolChange = 35;
constexpr int kPickupAttempt = ClientMessageId(ClientMessage::PickupAttempt);
constexpr int kCreate = 214;
constexpr int kDestroy = 215;
constexpr int kAlpha = 216;
constexpr int kRefresh = 218;
constexpr int32_t kPlainModel = 1240;  // no built-in effect

class PickupTest : public ChatFixture {
protected:
    CPickupPool* Pool() { return m_Server.Server()->GetPickupPool(); }
    // Returns the server's own tick by reference, so a test can put a collection at an exact tick
    // and step on from there without waiting.
    uint32_t& Tick() { return m_Server.Server()->m_nTick; }

    CPlayer* Spawned(int32_t slot, float x, float y) { return AddSpawned(slot, x, y); }
    // The pickup has quantity 5, height 10, alpha 255 and its automatic effect on. New takes no
    // respawn time, so it is set on the pickup afterwards.
    CPickup* Create(float x, float y, uint32_t respawnMs = 0, int32_t model = kPlainModel) {
        int32_t id = Pool()->New(model, 1, 5, x, y, 10.0f, 255, true);
        CPickup* pickup = Pool()->Get(id);
        if (pickup != nullptr) {
            pickup->SetRespawnTime(respawnMs);
        }
        return pickup;
    }
    void Report(int32_t slot, uint32_t key) {
        Bytes payload;
        PutU32(&payload, key);
        Dispatch(slot, kPickupAttempt, payload);
    }
    // The payloads of one message id sent to the slot, id byte removed.
    std::vector<Bytes> To(int32_t slot, int id) {
        std::vector<Bytes> payloads;
        for (const RecordedSend& send : m_Sends.Of(id)) {
            if (send.nPlayerIndex == slot) {
                payloads.emplace_back(send.bytes.begin() + 1, send.bytes.end());
            }
        }
        return payloads;
    }
    // Destroy and refresh carry the key alone, 4 bytes; the alpha message adds one byte. Alpha 0
    // is a real value, a hidden pickup, so -1 stands for no alpha byte.
    static Bytes KeyAnd(uint32_t key, int alpha = -1) {
        Bytes out;
        PutU32(&out, key);
        if (alpha >= 0) {
            out.push_back(static_cast<uint8_t>(alpha));
        }
        return out;
    }
};

// A key is the slot's use count shifted left by 11, with the slot id in the low 11 bits. A new
// pickup and a refresh both raise the count and a delete does not reset it, so a key kept from an
// earlier use stops matching.
TEST_F(PickupTest, KeysCountUsesOfTheSlotAndRefreshes) {
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(Pool()->New(kPlainModel, 1, 0, 0.0f, 0.0f, 0.0f, 255, false), i);
    }
    CPickup* fifth = Pool()->Get(5);
    // First use of slot 5: 1 * 2048 + 5 = 2053. The refresh below makes it 2 * 2048 + 5 = 4101.
    EXPECT_EQ(fifth->GetKey(), 2053u);
    fifth->Refresh();
    EXPECT_EQ(fifth->GetKey(), 4101u);
    ASSERT_TRUE(Pool()->Delete(5));
    ASSERT_EQ(Pool()->New(kPlainModel, 1, 0, 0.0f, 0.0f, 0.0f, 255, false), 5);
    // The slot's third use, 3 * 2048 + 5 = 6149: the count went on from 2 across the delete.
    EXPECT_EQ(Pool()->Get(5)->GetKey(), 3u << 11 | 5u);
    EXPECT_EQ(Pool()->NextGeneration(2000), 0u);
    std::vector<HookCall> changes = CallsOf(kEventPoolChange);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().a, 3);
    EXPECT_EQ(changes.back().b, 5);
}

TEST_F(PickupTest, AFullPoolCreatesNothingAndCountsNoUse) {
    for (int i = 0; i < MAX_PICKUPS; ++i) {
        ASSERT_EQ(Pool()->New(kPlainModel, 1, 0, 0.0f, 0.0f, 0.0f, 255, false), i);
    }
    g_HookCalls.clear();
    EXPECT_EQ(Pool()->New(kPlainModel, 1, 0, 0.0f, 0.0f, 0.0f, 255, false), -1);
    EXPECT_TRUE(CallsOf(kEventPoolChange).empty());
    // The last slot was used once, by the fill. It would show 2 if the refused New had counted
    // against it.
    EXPECT_EQ(Pool()->State().generations.Get(1999), 1u);
}

TEST_F(PickupTest, AViewerIsSentThePickupAndItsDestruction) {
    Spawned(0, 100, 100);
    CPickup* pickup = Create(110, 100);
    std::vector<Bytes> creates = To(0, kCreate);
    ASSERT_EQ(creates.size(), 1u);
    Bytes expected;
    PutU32(&expected, pickup->GetKey());
    PutU16(&expected, static_cast<uint16_t>(kPlainModel));
    PutU32(&expected, 5);
    PutF32(&expected, 10.0f);  // the position as a reversed block: z, y, x
    PutF32(&expected, 100.0f);
    PutF32(&expected, 110.0f);
    expected.push_back(255);
    EXPECT_EQ(creates[0], expected);
    uint32_t key = pickup->GetKey();
    ASSERT_TRUE(Pool()->Delete(static_cast<int32_t>(pickup->GetId())));
    EXPECT_EQ(To(0, kDestroy), std::vector<Bytes>{KeyAnd(key)});
}

struct ReachCase {
    float playerX;
    bool collected;
};

// The reach is 10 units, limit included: with the pickup at x 100, a player at 110 collects it and
// one at 110.01 does not. Out of reach, not even the attempt event is raised, so distance is
// settled before the plugins are asked.
TEST_F(PickupTest, ACollectionWithinReachRaisesBothEvents) {
    const ReachCase cases[] = {{110.0f, true}, {110.01f, false}, {100.0f, true}};
    int32_t slot = 0;
    for (const ReachCase& c : cases) {
        Spawned(slot, c.playerX, 100);
        CPickup* pickup = Create(100, 100);
        g_HookCalls.clear();
        Report(slot, pickup->GetKey());
        EXPECT_EQ(CallsOf(kEventPicked).size(), c.collected ? 1u : 0u) << c.playerX;
        EXPECT_EQ(CallsOf(kEventPickAttempt).size(), c.collected ? 1u : 0u) << c.playerX;
        slot++;
    }
}

TEST_F(PickupTest, StaleKeysEmptySlotsAndPickupsNotStreamedInAreIgnored) {
    Spawned(0, 100, 100);
    CPickup* pickup = Create(100, 100);
    uint32_t old = pickup->GetKey();
    pickup->Refresh();
    Report(0, old);
    // A well-formed key for the first use of slot 1999, where no pickup was created.
    Report(0, 1u << 11 | 1999u);
    // Streamed for nobody: the player stands beside it, in a world it does not see.
    CPickup* unseen = Create(100, 100);
    unseen->SetWorld(7);
    Report(0, unseen->GetKey());
    EXPECT_TRUE(CallsOf(kEventPickAttempt).empty());
    Report(0, pickup->GetKey());
    EXPECT_EQ(CallsOf(kEventPicked).size(), 1u);
}

TEST_F(PickupTest, APluginThatRefusesLeavesThePickupAsItWas) {
    Spawned(0, 100, 100);
    CPickup* pickup = Create(100, 100, 5000);
    uint32_t key = pickup->GetKey();
    // Answers 0 to the attempt alone. With a respawn time of 5000, a collection that went ahead
    // would change the key and leave the pickup waiting.
    g_HookHandler = [](const HookCall& call) { return call.event == kEventPickAttempt ? 0 : 1; };
    m_Sends.Clear();
    Report(0, key);
    EXPECT_EQ(CallsOf(kEventPickAttempt).size(), 1u);
    EXPECT_TRUE(CallsOf(kEventPicked).empty());
    EXPECT_EQ(pickup->GetKey(), key);
    EXPECT_FALSE(pickup->IsWaitingToRespawn());
    EXPECT_TRUE(m_Sends.Sent().empty());
}

// A plugin that deleted the pickup inside the attempt event (the handler
// holds it, so it was only marked) still had its effect and the picked event
// applied afterwards.
TEST_F(PickupTest, APickupDeletedInsideTheAttemptEventAppliesNothing) {
    Spawned(0, 100, 100);
    CPickup* pickup = Create(100, 100, 5000);
    g_HookHandler = [this](const HookCall& call) {
        if (call.event == kEventPickAttempt) {
            // The attempt event carries the pickup's id in a. The handler still answers 1, so it
            // is the deletion, not a refusal, that has to stop the collection.
            Pool()->Delete(static_cast<int32_t>(call.a));
        }
        return 1;
    };
    uint32_t key = pickup->GetKey();
    m_Sends.Clear();
    Report(0, key);
    EXPECT_TRUE(CallsOf(kEventPicked).empty());
    EXPECT_EQ(Pool()->Get(0), nullptr);
    // A collection with a respawn time would send a refresh with a new key. The viewer gets one
    // destroy message instead, with the key it knows.
    EXPECT_TRUE(To(0, kRefresh).empty());
    EXPECT_EQ(To(0, kDestroy), std::vector<Bytes>{KeyAnd(key)});
}

TEST_F(PickupTest, HealthAndArmourPickupsOnlyRaiseAndTellThePlayer) {
    struct StatCase {
        int32_t model;
        uint8_t before;
        int32_t quantity;
        uint8_t after;
        int sends;  // messages 179 or 180
    };
    // 80 + 30 is held to 100 and sent; at 100 nothing changes and nothing is sent; 50 - 10 would
    // lower health, so it stays 50. Armour follows suit: 0 + 40 is 40, and 90 + 40 is held to 100.
    const StatCase cases[] = {
        {366, 80, 30, 100, 1}, {366, 100, 30, 100, 0}, {366, 50, -10, 50, 0},
        {368, 0, 40, 40, 1},   {368, 90, 40, 100, 1},  {368, 100, 5, 100, 0},
    };
    int32_t slot = 0;
    for (const StatCase& c : cases) {
        CPlayer* player = Spawned(slot, 100, 100);
        bool health = c.model == 366;
        health ? player->SetHealth(c.before, false) : player->SetArmour(c.before, false);
        int32_t id = Pool()->New(c.model, 1, c.quantity, 100.0f, 100.0f, 10.0f, 255, true);
        m_Sends.Clear();
        Report(slot, Pool()->Get(id)->GetKey());
        EXPECT_EQ(health ? player->GetHealth() : player->GetArmour(), c.after) << slot;
        EXPECT_EQ(To(slot, health ? 179 : 180).size(), static_cast<size_t>(c.sends)) << slot;
        slot++;
    }
}

TEST_F(PickupTest, MoneyAndWeaponPickups) {
    CPlayer* player = Spawned(0, 100, 100);
    player->SetMoney(0x7FFFFF00, false);
    Report(0, Create(100, 100, 0, 337)->GetKey());  // quantity 5
    EXPECT_EQ(player->GetMoney(), 0x7FFFFF05);
    // 0x7FFFFF05 + 500 would be 0x800000F9, past the largest int32_t, so the sum is held at
    // 0x7FFFFFFF.
    int32_t more = Pool()->New(337, 1, 500, 100.0f, 100.0f, 10.0f, 255, true);
    Report(0, Pool()->Get(more)->GetKey());
    EXPECT_EQ(player->GetMoney(), 0x7FFFFFFF);  // held at the limit
    player->SetWeapon(12, 7, true);
    int32_t shotgun = Pool()->New(270, 1, 60, 100.0f, 100.0f, 10.0f, 255, true);
    Report(0, Pool()->Get(shotgun)->GetKey());
    Report(0, Pool()->Get(shotgun)->GetKey());
    int32_t slot = CPlayerWeapons::SlotOf(12, nullptr);
    EXPECT_EQ(player->GetWeaponAtSlot(slot), 12);
    // Rounds add to those of the weapon already held: 7 + 60 + 60 = 127.
    EXPECT_EQ(player->GetAmmoAtSlot(slot), 127);
    int32_t knuckles = Pool()->New(259, 1, 60, 100.0f, 100.0f, 10.0f, 255, true);
    Report(0, Pool()->Get(knuckles)->GetKey());
    EXPECT_EQ(player->GetWeaponAtSlot(CPlayerWeapons::SlotOf(1, nullptr)), 1);
    // The quantity of 60 is not taken as rounds here: weapon 1 ends up with an ammo of 1.
    EXPECT_EQ(player->GetAmmoAtSlot(CPlayerWeapons::SlotOf(1, nullptr)), 1);
}

TEST_F(PickupTest, ANonAutomaticPickupChangesNothingButRaisesBothEventsAndRespawns) {
    CPlayer* player = Spawned(0, 100, 100);
    player->SetHealth(50, false);
    // The last argument turns the built-in effect off: model 366 with quantity 30 would otherwise
    // raise health from 50 to 80. The plugins still get both events.
    int32_t id = Pool()->New(366, 1, 30, 100.0f, 100.0f, 10.0f, 255, false);
    Pool()->Get(id)->SetRespawnTime(1000);
    uint32_t key = Pool()->Get(id)->GetKey();
    Report(0, key);
    EXPECT_EQ(player->GetHealth(), 50);
    EXPECT_EQ(CallsOf(kEventPickAttempt).size(), 1u);
    EXPECT_EQ(CallsOf(kEventPicked).size(), 1u);
    EXPECT_NE(Pool()->Get(id)->GetKey(), key);
    EXPECT_TRUE(To(0, 179).empty());
}

// Runs once per pair: the tick of the collection, then the respawn time in milliseconds.
class PickupRespawnAtTick : public PickupTest,
                            public testing::WithParamInterface<std::pair<uint32_t, uint32_t>> {};

// With "hidden until 0 means not waiting" and a deadline test, a respawn whose
// end landed on tick 0, or whose time was 2^31 ms or more, never came or came
// at once.
TEST_P(PickupRespawnAtTick, HiddenUntilMoreThanTheRespawnTimeHasPassed) {
    const uint32_t collected = GetParam().first;
    const uint32_t respawn = GetParam().second;
    Spawned(0, 100, 100);
    CPickup* pickup = Create(100, 100, respawn);
    uint32_t key = pickup->GetKey();
    Tick() = collected;
    m_Sends.Clear();
    Report(0, key);
    ASSERT_EQ(CallsOf(kEventPicked).size(), 1u);
    uint32_t fresh = pickup->GetKey();
    EXPECT_NE(fresh, key);
    // Both messages carry the new key: the refresh tells the viewer of it, and alpha 0 hides the
    // pickup under it.
    EXPECT_EQ(To(0, kRefresh), std::vector<Bytes>{KeyAnd(fresh)});
    EXPECT_EQ(To(0, kAlpha), std::vector<Bytes>{KeyAnd(fresh, 0)});
    // Hidden and waiting: even the new key collects nothing.
    g_HookCalls.clear();
    Report(0, fresh);
    EXPECT_TRUE(CallsOf(kEventPickAttempt).empty());
    m_Sends.Clear();
    // The wait ends only when more than the respawn time has passed. Collected at 1000 with 5000,
    // the pickup is still hidden at ticks 1001, 3500 and 6000 and comes back at 6001.
    for (uint32_t after : {1u, respawn / 2, respawn}) {
        Tick() = collected + after;
        Pool()->Process();
    }
    EXPECT_TRUE(m_Sends.Sent().empty());
    Tick() = collected + respawn + 1;
    Pool()->Process();
    Tick() += 1;
    Pool()->Process();
    EXPECT_EQ(To(0, kAlpha), std::vector<Bytes>{KeyAnd(fresh, 255)});
    // Coming back does not change the key, so the one learned at the collection is valid now.
    Report(0, fresh);
    EXPECT_EQ(CallsOf(kEventPicked).size(), 1u);
}

// The second pair ends on tick 0, the third crosses 2^31 (0x7FFFF000 + 5000 = 0x80000388) and the
// fourth waits 2^31 ms. In the last the end wraps to 0x8FFFFFF0, 16 below the start, so comparing
// it with the current tick would bring the pickup back at once; elapsed time, taken unsigned,
// stays right.
INSTANTIATE_TEST_SUITE_P(Ticks, PickupRespawnAtTick,
                         testing::Values(std::make_pair(1000u, 5000u),
                                         std::make_pair(0u - 5000u, 5000u),
                                         std::make_pair(0x7FFFF000u, 5000u),
                                         std::make_pair(1000u, 0x80000000u),
                                         std::make_pair(0x90000000u, 0xFFFFFFF0u)));

}  // namespace

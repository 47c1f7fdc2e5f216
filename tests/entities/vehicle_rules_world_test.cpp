// The vehicle rules on a server object built as main builds it: each
// vehicle's own rules and who hears of them, the order in which a rule
// answers (vehicle, model, built-in), the rules that follow a stream-in,
// the rule slots, and the place of the model rules in a joiner's welcome.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/entities/weapon_rules.h"
#include "server/net/network.h"
#include "tests/core/new_server.h"
#include "tests/entities/vehicle_world.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kVehicleCreate = 238;
constexpr int kVehicleRules = 220;

// A vehicle's own rule carries 10000 plus its id as owner, so vehicle 1 is 10001, or 0x27 0x11. A
// model rule carries the model number itself.
Bytes OneEntry(uint16_t owner, uint8_t field, uint32_t value) {
    return {220,
            1,
            static_cast<uint8_t>(owner >> 8),
            static_cast<uint8_t>(owner),
            field,
            static_cast<uint8_t>(value >> 24),
            static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// The sends addressed to one player alone, in order.
std::vector<RecordedSend> SentTo(const SendRecorder& recorder, int playerIndex) {
    // Messages to everybody have another scope and are left out, although the player receives them
    // too. An empty result therefore means only that nothing was addressed to this player by
    // itself.
    std::vector<RecordedSend> out;
    for (const RecordedSend& send : recorder.Sent()) {
        if (send.scope == SEND_TO_PLAYER && send.nPlayerIndex == playerIndex) {
            out.push_back(send);
        }
    }
    return out;
}

std::vector<int> IdsOf(const std::vector<RecordedSend>& sends) {
    std::vector<int> ids;
    for (const RecordedSend& send : sends) {
        ids.push_back(send.nId);
    }
    return ids;
}

// Viewers 0 (at 50 units) and 1 (at 10), player 2 far away; vehicles 1 and
// 2 of model 130 at the origin.
class VehicleRulesWorldTest : public ::testing::Test {
protected:
    // The players come before the vehicles, so that creating the vehicles already makes 0 and 1
    // their viewers. The clear at the end drops the messages of that stream-in.
    void SetUp() override {
        world.Players().Add(0, 50.0f, 0.0f);
        world.Players().Add(1, 10.0f, 0.0f);
        world.Players().Add(2, 1000.0f, 0.0f);
        first = world.AddVehicle(0.0f, 0.0f);
        second = world.AddVehicle(0.0f, 0.0f);
        slots = world.Slots();
        world.Sent().Clear();
    }

    VehicleWorld world;
    CVehicle* first = nullptr;
    CVehicle* second = nullptr;
    PluginFunctionTable* slots = nullptr;
};

TEST_F(VehicleRulesWorldTest, OwnRuleGoesToTheVehiclesViewersOnly) {
    EXPECT_EQ(1, slots->SetVehicleRule(1, 12, 3.7));
    std::vector<RecordedSend> sent = world.Sent().Of(kVehicleRules);
    // Exactly two messages: player 2 is out of range and hears nothing. Field 12 is an integer
    // field, so 3.7 travels as 3.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(0, sent[0].nPlayerIndex);
    EXPECT_EQ(1, sent[1].nPlayerIndex);
    EXPECT_EQ(OneEntry(10001, 12, 3), sent[0].bytes);
    EXPECT_EQ(sent[0].bytes, sent[1].bytes);
    EXPECT_EQ(1, slots->IsVehicleRuleSet(1, 12));
    EXPECT_EQ(0, slots->IsVehicleRuleSet(2, 12));
}

TEST_F(VehicleRulesWorldTest, VehicleRuleBeatsModelRuleWhichBeatsTheBuiltInValue) {
    // Vehicle 1 walks through all three levels: built-in 5, model rule 7, own rule 3. The resets
    // then uncover them again in reverse, 7 and then 5. Vehicle 2 has no rule of its own and stays
    // at the model's 7.
    EXPECT_EQ(5.0, slots->GetVehicleRule(1, 12));
    EXPECT_EQ(1700.0, slots->GetVehicleRule(1, 1));
    EXPECT_EQ(1, slots->SetModelRule(130, 12, 7.9));
    EXPECT_EQ(7.0, slots->GetVehicleRule(1, 12));
    EXPECT_EQ(7.0, slots->GetModelRule(130, 12));
    EXPECT_EQ(1, slots->IsModelRuleSet(130, 12));
    EXPECT_EQ(1, slots->SetVehicleRule(1, 12, 3));
    EXPECT_EQ(3.0, slots->GetVehicleRule(1, 12));
    EXPECT_EQ(7.0, slots->GetVehicleRule(2, 12));
    EXPECT_EQ(1, slots->ResetVehicleRule(1, 12));
    EXPECT_EQ(7.0, slots->GetVehicleRule(1, 12));
    EXPECT_EQ(1, slots->ResetModelRule(130, 12));
    EXPECT_EQ(5.0, slots->GetVehicleRule(1, 12));
}

TEST_F(VehicleRulesWorldTest, FieldThirtyFourExistsOnlyForSingleVehicles) {
    // The slot answers 1 even though the pool refuses field 34 for a model, so its result does not
    // tell whether a rule was stored. IsModelRuleSet does.
    EXPECT_EQ(1, slots->SetModelRule(130, 34, 1.0));
    EXPECT_EQ(0, slots->IsModelRuleSet(130, 34));
    EXPECT_EQ(0.0, slots->GetVehicleRule(1, 34));
    EXPECT_EQ(1, slots->SetVehicleRule(1, 34, 2.5));
    EXPECT_EQ(2.5, slots->GetVehicleRule(1, 34));
    EXPECT_EQ(0.0, slots->GetVehicleRule(2, 34));
    // The accepted set of field 34 above was sent to the viewers and has to be dropped, or the
    // check for an empty recorder at the end would fail.
    world.Sent().Clear();
    // Fields outside 1 to 34 change nothing, yet the slot answers 1.
    for (int32_t field : {0, 35, -1}) {
        EXPECT_EQ(1, slots->SetVehicleRule(1, field, 1.0));
        EXPECT_EQ(0, slots->IsVehicleRuleSet(1, field));
    }
    EXPECT_TRUE(world.Sent().Sent().empty());
}

TEST_F(VehicleRulesWorldTest, FieldThirtyOneFollowsTheServersWorldFlagUnlessSet) {
    // The flag is set explicitly both ways, so the test does not depend on the server's starting
    // value.
    world.Server()->SetWorldFlag0080(0);
    EXPECT_EQ(0.0, slots->GetVehicleRule(1, 31));
    world.Server()->SetWorldFlag0080(1);
    EXPECT_EQ(1.0, slots->GetVehicleRule(1, 31));
    EXPECT_EQ(1.0, slots->GetModelRule(131, 31));
    // Only model 130 gets a rule. Model 131 goes on following the flag, as the last check shows.
    slots->SetModelRule(130, 31, 0.25);
    EXPECT_EQ(0.25, slots->GetVehicleRule(1, 31));
    EXPECT_EQ(1.0, slots->GetModelRule(131, 31));
}

TEST_F(VehicleRulesWorldTest, StreamInIsFollowedByTheVehiclesOwnRulesInBatches) {
    struct Case {
        int32_t nRules;
        std::vector<int> ids;
        std::vector<uint8_t> counts;
    };
    const Case cases[] = {
        {0, {kVehicleCreate}, {}},
        {3, {kVehicleCreate, kVehicleRules}, {3}},
        {25, {kVehicleCreate, kVehicleRules, kVehicleRules}, {20, 5}},
    };
    // Model rules reach everybody on their own; none follows a stream-in.
    slots->SetModelRule(130, 1, 1.0);
    // Player 4 comes into range for each case and leaves again after it.
    world.Players().Add(4, 2000.0f, 0.0f);
    for (const Case& c : cases) {
        // The rules of the previous case are still on the vehicle and would add to this one's
        // count.
        slots->ResetVehicleRules(1);
        for (int32_t field = 1; field <= c.nRules; field++) {
            slots->SetVehicleRule(1, field, field);
        }
        // Moving the player does not stream by itself here; UpdateVehicle does it. The clear in
        // between drops what the resets and sets sent to the viewers, so only the stream-in is
        // measured.
        world.Players().Move(4, 20.0f, 0.0f);
        world.Sent().Clear();
        world.Streamer()->UpdateVehicle(first);
        std::vector<RecordedSend> sent = SentTo(world.Sent(), 4);
        ASSERT_EQ(c.ids, IdsOf(sent)) << c.nRules << " rules";
        for (size_t i = 0; i < c.counts.size(); i++) {
            // Entry 0 is the create message, so batch i is found at 1 + i. Byte 1 of a batch is
            // its count: 25 rules give 20 and 5.
            EXPECT_EQ(c.counts[i], sent[1 + i].bytes[1]);
        }
        // The update after the move takes the vehicle away from player 4 again. Without it the
        // next case would find the player already a viewer and send no create message.
        world.Players().Move(4, 2000.0f, 0.0f);
        world.Streamer()->UpdateVehicle(first);
    }
}

TEST_F(VehicleRulesWorldTest, ThreeOwnRulesFollowTheirVehiclesCreationByteForByte) {
    // Set in the order 16, 2, 34 but sent in field order. Field 16 is an integer field, so 80.9 is
    // cut to 80, or 0x50. Field 34 is a float field, so its -1.0 is 0xBF800000 and not the bits of
    // a reset.
    slots->SetVehicleRule(1, 16, 80.9);
    slots->SetVehicleRule(1, 2, 0.5);
    slots->SetVehicleRule(1, 34, -1.0);
    world.Players().Add(4, 20.0f, 0.0f);
    world.Sent().Clear();
    world.Streamer()->UpdateVehicle(first);
    std::vector<RecordedSend> sent = SentTo(world.Sent(), 4);
    ASSERT_EQ((std::vector<int>{kVehicleCreate, kVehicleRules}), IdsOf(sent));
    const Bytes expected = {
        220,  3,                                 // id, count
        0x27, 0x11, 2,  0x3F, 0x00, 0x00, 0x00,  // 10001, field 2, 0.5
        0x27, 0x11, 16, 0x00, 0x00, 0x00, 0x50,  // field 16, 80
        0x27, 0x11, 34, 0xBF, 0x80, 0x00, 0x00,  // field 34, -1.0 as f32
    };
    EXPECT_EQ(expected, sent[1].bytes);
}

TEST_F(VehicleRulesWorldTest, ResetsOfOwnRulesReachTheViewersOnlyWhenARuleExisted) {
    // Both slots answer 1 although there is nothing to erase; only the silence of the recorder
    // shows that nothing happened.
    EXPECT_EQ(1, slots->ResetVehicleRule(1, 5));
    EXPECT_EQ(1, slots->ResetVehicleRules(1));
    EXPECT_TRUE(world.Sent().Sent().empty());

    slots->SetVehicleRule(1, 5, 1.0);
    slots->SetVehicleRule(1, 6, 1.0);
    slots->SetVehicleRule(2, 6, 1.0);
    world.Sent().Clear();
    // The first call erases field 5, the second finds field 6 left and sends one entry with field
    // 0 for all of them, and the third finds nothing. Each viewer therefore gets two messages.
    slots->ResetVehicleRule(1, 5);
    slots->ResetVehicleRules(1);
    slots->ResetVehicleRules(1);
    std::vector<RecordedSend> sent = SentTo(world.Sent(), 0);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(OneEntry(10001, 5, 0xFFFFFFFF), sent[0].bytes);
    EXPECT_EQ(OneEntry(10001, 0, 0xFFFFFFFF), sent[1].bytes);
    EXPECT_TRUE(SentTo(world.Sent(), 2).empty());
    EXPECT_EQ(0, slots->IsVehicleRuleSet(1, 6));
    // The rule of vehicle 2 for the same field must survive, since a reset with field 0 covers
    // only the vehicle named as owner.
    EXPECT_EQ(1, slots->IsVehicleRuleSet(2, 6));
}

TEST_F(VehicleRulesWorldTest, ResetOfEverythingErasesEveryVehiclesRulesAndTellsAll) {
    slots->SetVehicleRule(1, 5, 1.0);
    slots->SetVehicleRule(2, 34, 1.0);
    slots->SetModelRule(236, 1, 1.0);
    world.Sent().Clear();
    EXPECT_EQ(1, slots->ResetAllVehicleRules());
    std::vector<RecordedSend> sent = world.Sent().Of(kVehicleRules);
    // One message to everybody covers the model rules and the rules of both vehicles. Of() picks
    // by id whatever the scope, so a count of 1 also rules out separate resets to the viewers.
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(-1, sent[0].nPlayerIndex);
    EXPECT_EQ(OneEntry(0, 0, 0xFFFFFFFF), sent[0].bytes);
    EXPECT_EQ(0, slots->IsVehicleRuleSet(1, 5));
    EXPECT_EQ(0, slots->IsVehicleRuleSet(2, 34));
    EXPECT_EQ(0, slots->IsModelRuleSet(236, 1));
}

// A vehicle's rules die with it: the next vehicle that gets its id starts
// with none, and its viewers are sent none.
TEST_F(VehicleRulesWorldTest, RulesOfADeletedVehicleDoNotPassToTheNextWithItsId) {
    slots->SetVehicleRule(1, 12, 9);
    ASSERT_EQ(1, slots->DeleteVehicle(1));
    world.Sent().Clear();
    // The new vehicle has to take over id 1, since the checks below ask for vehicle 1 again. Its
    // rule must be gone, so field 12 answers the built-in 5 and not 9.
    ASSERT_EQ(1, slots->CreateVehicle(130, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1, 2));
    EXPECT_EQ(0, slots->IsVehicleRuleSet(1, 12));
    EXPECT_EQ(5.0, slots->GetVehicleRule(1, 12));
    EXPECT_TRUE(world.Sent().Of(kVehicleRules).empty());
    // One create message for each of the two viewers, which shows that the stream-in did take
    // place and really carried no rules.
    EXPECT_EQ(2u, world.Sent().Of(kVehicleCreate).size());
}

TEST_F(VehicleRulesWorldTest, ModelSlotsAnswerOneAndChangeNothingOutOfRange) {
    // Like the vehicle slots, these answer 1 whether or not they did anything. The last two resets
    // name valid models that have no rules, so they are silent for a different reason than the
    // refused sets.
    EXPECT_EQ(1, slots->SetModelRule(100, 1, 1.0));
    EXPECT_EQ(1, slots->SetModelRule(237, 1, 1.0));
    EXPECT_EQ(1, slots->SetModelRule(130, 0, 1.0));
    EXPECT_EQ(0, slots->IsModelRuleSet(100, 1));
    EXPECT_EQ(0.0, slots->GetModelRule(100, 1));
    EXPECT_EQ(1, slots->ResetModelRule(130, 1));
    EXPECT_EQ(1, slots->ResetModelRules(131));
    EXPECT_TRUE(world.Sent().Sent().empty());
    EXPECT_TRUE(world.Pool()->GetModelRules().empty());
}

// A joiner receives the weapon rules, then the model rules in batches, and
// only then is it announced to the others, who are not sent the rules again.
TEST(VehicleRulesWelcomeTest, ModelRulesFollowTheWeaponRulesInAJoinersWelcome) {
    PlayerServer server;
    SendRecorder recorder(g_pTestServer->GetNetwork());
    PluginFunctionTable* slots = CurrentSlots();
    // Gives the welcome a weapon rule to carry ahead of the model rules.
    ASSERT_TRUE(g_pTestServer->GetWeaponRules()->SetValue(22, 25, 7));
    for (int32_t i = 0; i < 25; i++) {
        // The first 20 rules are model 130 fields 1 to 20, the other 5 are model 236 fields 1 to
        // 5. The change of model falls exactly on the batch limit, so each batch can be recognised
        // by its first owner.
        slots->SetModelRule(i < 20 ? 130 : 236, 1 + i % 20, i);
    }
    // Somebody has to be there already to hear of the joiner. The clear drops this player's own
    // welcome.
    ASSERT_NE(nullptr, server.Add(0, "First"));
    recorder.Clear();
    ASSERT_NE(nullptr, server.Add(3, "Joiner"));
    // Undone before the checks on the messages, because a failed ASSERT leaves the test at once
    // and would skip it.
    g_pTestServer->GetWeaponRules()->ResetAll();

    std::vector<RecordedSend> sent = SentTo(recorder, 3);
    std::vector<int> expected = {174, 193, 170, 171, 172, 152, 222, kVehicleRules, kVehicleRules};
    ASSERT_EQ(expected, IdsOf(sent));
    EXPECT_EQ(20, sent[7].bytes[1]);
    // Bytes 2 to 4 are the first entry's owner, high byte first, and its field.
    EXPECT_EQ((Bytes{0, 130, 1}), Bytes(sent[7].bytes.begin() + 2, sent[7].bytes.begin() + 5));
    EXPECT_EQ(5, sent[8].bytes[1]);
    EXPECT_EQ((Bytes{0, 236, 1}), Bytes(sent[8].bytes.begin() + 2, sent[8].bytes.begin() + 5));
    EXPECT_TRUE(SentTo(recorder, 0).empty());
    // The others hear of the joiner after its last batch.
    const std::vector<RecordedSend>& all = recorder.Sent();
    size_t lastRules = 0;
    // The size of the list stands for not found, and the loop keeps the first match only.
    size_t announced = all.size();
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i].nId == kVehicleRules) {
            lastRules = i;
        }
        if (all[i].scope == SEND_TO_ALL_EXCEPT && all[i].nId == 152 && announced == all.size()) {
            announced = i;
        }
    }
    EXPECT_LT(lastRules, announced);
    // Needed beside the check above, which would also hold if the joiner had never been announced.
    EXPECT_LT(announced, all.size());
}

}  // namespace

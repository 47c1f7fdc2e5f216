// The vehicle rules without a server: their encoding, the built-in values,
// the batches of message 220, and the model rules of a pool on its own,
// whose messages go to the network object's send observer.
#include "server/entities/vehicle_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "tests/net/send_recorder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bits are copied with memcpy because reading a float through an integer pointer is undefined
// in C++. For example, 0.5f gives 0x3F000000.
uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// One entry of message 220 as it travels: u16 owner, u8 field, u32 value.
void PutEntry(Bytes* out, uint16_t owner, uint8_t field, uint32_t value) {
    // High byte first, so owner 236 becomes 0x00 0xEC. The cast drops whatever lies above the low
    // eight bits.
    out->push_back(static_cast<uint8_t>(owner >> 8));
    out->push_back(static_cast<uint8_t>(owner));
    out->push_back(field);
    // The shift has to be signed: it runs 24, 16, 8, 0 and the loop ends at -8, whereas an
    // unsigned counter would wrap and never end.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

// A whole message of nine bytes: id, count and one entry of seven. The count is fixed at 1, so a
// longer message has to be built with PutEntry and its own count.
Bytes OneEntry(uint16_t owner, uint8_t field, uint32_t value) {
    Bytes out = {220, 1};
    PutEntry(&out, owner, field, value);
    return out;
}

TEST(VehicleRuleEncoding, IntegerFieldsTruncateAndKeepTheLow32Bits) {
    struct Case {
        double fValue;
        uint32_t uBits;
    };
    // -7.9 is cut towards zero to -7, which is 0xFFFFFFF9 in 32 bits, and 2^32 + 3 keeps only the
    // 3. NaN, infinity and 1e20 lie outside a 64-bit integer and must give 0. For 1e20 that is a
    // rule of its own, since its low 32 bits are not zero.
    const Case cases[] = {{7.9, 7u},
                          {-7.9, 0xFFFFFFF9u},
                          {-1.0, 0xFFFFFFFFu},
                          {NAN, 0u},
                          {1e20, 0u},
                          {-1e20, 0u},
                          {INFINITY, 0u},
                          {4294967296.0 + 3, 3u},
                          {16810369.0, 16810369u}};
    for (int32_t field : {12, 15, 16, 28, 29, 30}) {
        for (const Case& c : cases) {
            EXPECT_EQ(EncodeVehicleRuleValue(field, c.fValue), c.uBits)
                << "field " << field << " value " << c.fValue;
        }
    }
    // A reset and a set of -1.0 carry the same bits, and read back unsigned.
    EXPECT_EQ(DecodeVehicleRuleValue(12, 0xFFFFFFFFu), 4294967295.0);
    EXPECT_EQ(DecodeVehicleRuleValue(28, 7u), 7.0);
}

TEST(VehicleRuleEncoding, OtherFieldsKeepTheSingleBits) {
    // These fields are narrowed from double to float, so 7.9 comes back as the double nearest to
    // 7.9f and not as 7.9 itself. Here -1.0 is 0xBF800000 and so stays distinct from a reset's
    // 0xFFFFFFFF.
    for (int32_t field : {1, 11, 13, 27, 31, 33, 34}) {
        EXPECT_EQ(EncodeVehicleRuleValue(field, 7.9), FloatBits(7.9f)) << field;
        EXPECT_EQ(DecodeVehicleRuleValue(field, FloatBits(7.9f)), static_cast<double>(7.9f));
        EXPECT_EQ(EncodeVehicleRuleValue(field, -1.0), FloatBits(-1.0f)) << field;
    }
    // 1e300 is beyond the largest float and becomes infinity, unlike the 0 of an integer field.
    // NaN is tested with isnan because it never compares equal to itself.
    EXPECT_EQ(EncodeVehicleRuleValue(1, 1e300), FloatBits(INFINITY));
    EXPECT_TRUE(std::isnan(DecodeVehicleRuleValue(1, EncodeVehicleRuleValue(1, NAN))));
}

TEST(VehicleRuleDefaults, KnownRowsAnswerTheirColumnsOthersZero) {
    struct Case {
        int32_t nModel;
        int32_t nField;
        double fValue;
    };
    // The comparison is exact in double, so a column narrowed to float on the way would fail at
    // 0.85. Model 236 field 30 holds a 0 that looks the same as the answer for a row that is not
    // there.
    const Case cases[] = {
        {130, 1, 1700.0},
        {130, 9, 0.85},
        {130, 12, 5},
        {130, 15, 52},
        {130, 16, 68},
        {130, 25, -0.15},
        {130, 28, 49163},
        {130, 30, 1},
        {236, 1, 1200.0},
        {236, 7, -0.3},
        {236, 16, 80},
        {236, 28, 16810369},
        {236, 30, 0},
        // Rows that are not included, and fields without a column.
        {131, 1, 0.0},
        {165, 12, 0.0},
        {130, 0, 0.0},
        {130, 31, 0.0},
        {129, 1, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDefaultVehicleRuleColumn(c.nModel, c.nField), c.fValue)
            << c.nModel << " " << c.nField;
    }
}

// Stands in for the server's world flags. It is shared by the tests of the fixture, so SetUp
// clears it before each one.
uint32_t g_nWorldFlags = 0;

bool TestWorldFlag(CServer*, uint32_t mask) {
    return (g_nWorldFlags & mask) != 0;
}

// A pool of its own, with no vehicle, no streamer and no players: what the
// model rules keep and send.
class ModelRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Pool.SetNetwork(&m_Network);
        g_nWorldFlags = 0;
        VehicleServerHooks hooks;
        hooks.pfnTestWorldFlag = &TestWorldFlag;
        m_Pool.SetServerHooks(hooks);
    }
    const std::vector<RecordedSend>& Sent() const { return m_Recorder.Sent(); }

    // The order of these members matters: the recorder takes the network's address when it is
    // constructed, and members are destroyed in reverse, so the pool and the recorder go before
    // the network they point to.
    CNetwork m_Network;
    SendRecorder m_Recorder{&m_Network};
    CVehiclePool m_Pool;
};

TEST_F(ModelRulesTest, SetStoresEncodedAndTellsEveryPlayerAlsoWhenUnchanged) {
    EXPECT_EQ(m_Pool.GetModelRuleValue(130, 12), 5.0);
    // Field 12 is an integer field, so 7.9 is stored as 7 and read back as 7.0. The same set is
    // repeated below and must be sent a second time, because a set is not compared with the stored
    // value.
    ASSERT_TRUE(m_Pool.SetModelRule(130, 12, 7.9));
    EXPECT_EQ(m_Pool.GetModelRuleValue(130, 12), 7.0);
    EXPECT_TRUE(m_Pool.HasModelRule(130, 12));
    ASSERT_TRUE(m_Pool.SetModelRule(130, 12, 7.9));
    ASSERT_EQ(Sent().size(), 2u);
    // A player index of -1 marks a message to everybody rather than to one player.
    EXPECT_EQ(Sent()[0].nPlayerIndex, -1);
    EXPECT_EQ(Sent()[0].bytes, OneEntry(130, 12, 7));
    EXPECT_EQ(Sent()[1].bytes, Sent()[0].bytes);

    // -1.0 of an integer field stores the reset's bits and reads them back.
    ASSERT_TRUE(m_Pool.SetModelRule(130, 12, -1.0));
    EXPECT_EQ(Sent()[2].bytes, OneEntry(130, 12, 0xFFFFFFFF));
    EXPECT_EQ(m_Pool.GetModelRuleValue(130, 12), 4294967295.0);

    // Field 2 is kept as a float, so 0.1 reads back as 0.1f widened to double, slightly more than
    // 0.1.
    ASSERT_TRUE(m_Pool.SetModelRule(236, 2, 0.1));
    EXPECT_EQ(m_Pool.GetModelRuleValue(236, 2), static_cast<double>(0.1f));
}

TEST_F(ModelRulesTest, OutOfRangeSetStoresAndSendsNothing) {
    // Pairs of model and field just outside the accepted ranges, which are models 130 to 236 and
    // fields 1 to 33. Field 34 is refused here because it can be set only on a single vehicle.
    const int32_t refused[][2] = {{129, 1}, {237, 1}, {100, 5}, {130, 0}, {130, 34}, {130, -1}};
    for (const auto& r : refused) {
        EXPECT_FALSE(m_Pool.SetModelRule(r[0], r[1], 1.0)) << r[0] << " " << r[1];
    }
    EXPECT_TRUE(Sent().empty());
    // A refused set must not leave an empty entry for its model behind either.
    EXPECT_TRUE(m_Pool.GetModelRules().empty());
    // Models that cannot be created still take rules.
    EXPECT_TRUE(m_Pool.SetModelRule(165, 33, 1.0));
}

TEST_F(ModelRulesTest, FieldsThirtyOneToThirtyThreeFollowTheirWorldFlagUnlessSet) {
    struct Case {
        int32_t nField;
        uint32_t nMask;
    };
    const Case cases[] = {{31, 0x0080}, {32, 0x0100}, {33, 0x0008}};
    for (const Case& c : cases) {
        // Every other low flag is on, for field 31 0xFFFF without 0x0080, which is 0xFF7F. The 0.0
        // then shows that the field looks at its own bit alone.
        g_nWorldFlags = 0xFFFF & ~c.nMask;
        EXPECT_EQ(m_Pool.GetModelRuleValue(131, c.nField), 0.0) << c.nField;
        g_nWorldFlags = c.nMask;
        EXPECT_EQ(m_Pool.GetModelRuleValue(131, c.nField), 1.0) << c.nField;
        EXPECT_EQ(m_Pool.GetModelRuleValue(236, c.nField), 1.0) << c.nField;
        // Outside the models the flags give nothing.
        EXPECT_EQ(m_Pool.GetModelRuleValue(237, c.nField), 0.0) << c.nField;
        // The flag is still on and would give 1.0, so the 0.5 can only come from the stored rule.
        m_Pool.SetModelRule(131, c.nField, 0.5);
        EXPECT_EQ(m_Pool.GetModelRuleValue(131, c.nField), 0.5) << c.nField;
    }
    // Field 34 has no model level.
    g_nWorldFlags = 0xFFFF;
    EXPECT_EQ(m_Pool.GetModelRuleValue(130, 34), 0.0);
}

TEST_F(ModelRulesTest, ResetsSendOnlyWhatExistedButResetAllAlways) {
    m_Pool.ResetModelRules(131);
    m_Pool.ResetModelRule(130, 1);
    EXPECT_TRUE(Sent().empty());

    m_Pool.SetModelRule(130, 1, 1.0);
    m_Pool.SetModelRule(130, 33, 1.0);
    m_Pool.SetModelRule(131, 1, 1.0);
    m_Recorder.Clear();
    // Three calls make two messages. The first erases field 1, the second finds field 33 still set
    // and erases the rest of the model, and the third finds nothing and stays silent.
    m_Pool.ResetModelRule(130, 1);
    m_Pool.ResetModelRules(130);
    m_Pool.ResetModelRules(130);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].bytes, OneEntry(130, 1, 0xFFFFFFFF));
    // Field 0, which no set accepts, stands for all fields of the model.
    EXPECT_EQ(Sent()[1].bytes, OneEntry(130, 0, 0xFFFFFFFF));
    EXPECT_FALSE(m_Pool.HasModelRule(130, 33));
    EXPECT_EQ(m_Pool.GetModelRuleValue(130, 1), 1700.0);
    EXPECT_TRUE(m_Pool.HasModelRule(131, 1));

    m_Recorder.Clear();
    // The first call erases the rule of model 131 and the second finds nothing, yet both are sent.
    // Owner 0 with field 0 stands for every rule.
    m_Pool.ResetAllRules();
    m_Pool.ResetAllRules();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].nPlayerIndex, -1);
    EXPECT_EQ(Sent()[0].bytes, OneEntry(0, 0, 0xFFFFFFFF));
    EXPECT_EQ(Sent()[1].bytes, Sent()[0].bytes);
    EXPECT_TRUE(m_Pool.GetModelRules().empty());
}

// Sets count model rules, walking models and fields from 130 field 1 on.
void SetRules(CVehiclePool* pool, int32_t count) {
    // A model takes 33 fields before the next one starts: i = 32 is model 130 field 33, i = 33 is
    // model 131 field 1. Going on to field 34 would be refused and leave fewer rules than count.
    for (int32_t i = 0; i < count; i++) {
        pool->SetModelRule(130 + i / 33, 1 + i % 33, i);
    }
}

TEST_F(ModelRulesTest, AJoinerGetsTheRulesInBatchesOfTwenty) {
    struct Case {
        int32_t nRules;
        std::vector<uint8_t> counts;
    };
    // With no rules there is no message at all, and exactly 20 rules leave no empty batch behind
    // the full one.
    const Case cases[] = {{0, {}},       {1, {1}},      {20, {20}},
                          {21, {20, 1}}, {25, {20, 5}}, {45, {20, 20, 5}}};
    for (const Case& c : cases) {
        // The reset and the sets are themselves sent, so the recorder is cleared only after both
        // and holds just the joiner's batches.
        m_Pool.ResetAllRules();
        SetRules(&m_Pool, c.nRules);
        m_Recorder.Clear();
        m_Pool.SendModelRulesTo(7);
        ASSERT_EQ(Sent().size(), c.counts.size()) << c.nRules;
        for (size_t i = 0; i < c.counts.size(); i++) {
            EXPECT_EQ(Sent()[i].nPlayerIndex, 7);
            EXPECT_EQ(Sent()[i].nId, 220);
            EXPECT_EQ(Sent()[i].bytes[1], c.counts[i]) << c.nRules << " message " << i;
            // Id and count take two bytes and each entry seven, so a full batch of 20 is 142
            // bytes.
            EXPECT_EQ(Sent()[i].bytes.size(), 2u + 7u * c.counts[i]);
        }
    }
}

TEST_F(ModelRulesTest, BatchesFollowMapOrderNotTheOrderOfSetting) {
    // Set in descending order, but expected by model and then by field. Field 30 is an integer
    // field and travels as a plain 3, while the other two travel as float bits.
    m_Pool.SetModelRule(236, 1, 2.0);
    m_Pool.SetModelRule(130, 30, 3.0);
    m_Pool.SetModelRule(130, 2, 0.5);
    m_Recorder.Clear();
    m_Pool.SendModelRulesTo(0);
    Bytes expected = {220, 3};
    PutEntry(&expected, 130, 2, FloatBits(0.5f));
    PutEntry(&expected, 130, 30, 3);
    PutEntry(&expected, 236, 1, FloatBits(2.0f));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].bytes, expected);
}

}  // namespace

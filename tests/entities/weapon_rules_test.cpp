/*
 * Checks how weapon overrides are stored, encoded and sent. Each test changes the rules, then
 * compares the recorded messages byte by byte with ones built by hand, and the stored values with
 * what the getters answer. The last two tests call the encoding functions directly, without a
 * network.
 */
#include "server/entities/weapon_rules.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "server/net/network.h"
#include "tests/net/send_recorder.h"

namespace {

// The rules go to the network object, which drops them unstarted; the
// recorder sees each message with its target.
class WeaponRulesTest : public ::testing::Test {
protected:
    // ResetAll sends a message even when nothing is set, so the recorder is cleared after it and
    // each test counts from zero.
    void SetUp() override {
        m_Rules.ResetAll();
        m_Recorder.Clear();
    }
    const std::vector<RecordedSend>& Sent() const { return m_Recorder.Sent(); }

    // Declared first because the recorder and the rules are both built with its address; it is
    // also destroyed last.
    CNetwork m_Network;
    SendRecorder m_Recorder{&m_Network};
    CWeaponRules m_Rules{&m_Network};
};

std::vector<uint8_t> Message(std::initializer_list<uint8_t> bytes) {
    return bytes;
}

// The six bytes of one override, the value's high byte first: 0x3F800000 ends the entry as 3F 80
// 00 00.
std::vector<uint8_t> Entry(uint8_t weapon, uint8_t field, uint32_t value) {
    return {weapon,
            field,
            static_cast<uint8_t>(value >> 24),
            static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST_F(WeaponRulesTest, SetSendsOneEntryToEveryPlayer) {
    // Field 25 holds whole numbers: 7.6 is cut to 7 before it is stored, so the getter answers 7.0
    // as well.
    ASSERT_TRUE(m_Rules.SetValue(22, 25, 7.6));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].nPlayerIndex, -1);
    EXPECT_EQ(Sent()[0].bytes, Message({222, 1, 22, 25, 0, 0, 0, 7}));
    EXPECT_EQ(m_Rules.GetValue(22, 25), 7.0);

    // Field 2 keeps single precision, so the getter answers 7.6f widened to double, which is not
    // equal to 7.6.
    ASSERT_TRUE(m_Rules.SetValue(22, 2, 7.6));
    uint32_t bits = FloatBits(7.6f);
    EXPECT_EQ(
        Sent()[1].bytes,
        Message({222, 1, 22, 2, static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                 static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)}));
    EXPECT_EQ(m_Rules.GetValue(22, 2), static_cast<double>(7.6f));
    EXPECT_TRUE(m_Rules.HasValue(22, 2));
}

TEST_F(WeaponRulesTest, SetOfAnUnchangedValueStillSends) {
    m_Rules.SetValue(3, 4, 10);
    m_Rules.SetValue(3, 4, 10);
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(WeaponRulesTest, OutOfRangeSetStoresAndSendsNothing) {
    // Each call is one step past a bound: weapons run from 0 to 33 and fields from 1 to 25.
    EXPECT_FALSE(m_Rules.SetValue(34, 1, 0));
    EXPECT_FALSE(m_Rules.SetValue(0, 26, 0));
    EXPECT_FALSE(m_Rules.SetValue(-1, 1, 0));
    EXPECT_FALSE(m_Rules.SetValue(0, 0, 0));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_Rules.GetRules().empty());
    EXPECT_EQ(m_Rules.GetValue(34, 1), 0.0);
}

TEST_F(WeaponRulesTest, ResetOneValueOnlyWhenItExisted) {
    // Resetting a value that was never set succeeds, but there is nothing to tell the players.
    EXPECT_TRUE(m_Rules.ResetValue(5, 3));
    EXPECT_TRUE(Sent().empty());

    m_Rules.SetValue(5, 3, 123);
    m_Recorder.Clear();
    EXPECT_TRUE(m_Rules.ResetValue(5, 3));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].nPlayerIndex, -1);
    // The field byte is 131, that is field 3 with the top bit (128) added.
    EXPECT_EQ(Sent()[0].bytes, Message({222, 1, 5, 131, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(m_Rules.HasValue(5, 3));
    // With the override gone the getter falls back to the weapon's default.
    EXPECT_EQ(m_Rules.GetValue(5, 3), 250.0);
}

TEST_F(WeaponRulesTest, ResetAWeaponOnlyWhenItHadOverrides) {
    EXPECT_TRUE(m_Rules.ResetValues(7));
    EXPECT_TRUE(Sent().empty());

    m_Rules.SetValue(7, 1, 1);
    m_Rules.SetValue(7, 25, 2);
    m_Rules.SetValue(8, 1, 3);
    m_Recorder.Clear();
    EXPECT_TRUE(m_Rules.ResetValues(7));
    ASSERT_EQ(Sent().size(), 1u);
    // Field 0 stands for the whole weapon, so one entry covers both overrides.
    EXPECT_EQ(Sent()[0].bytes, Message({222, 1, 7, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(m_Rules.HasValue(7, 1));
    EXPECT_FALSE(m_Rules.HasValue(7, 25));
    EXPECT_TRUE(m_Rules.HasValue(8, 1));
}

TEST_F(WeaponRulesTest, ResetEverythingAlwaysSends) {
    m_Rules.ResetAll();
    m_Rules.SetValue(1, 1, 1);
    m_Rules.ResetAll();
    // One message from the reset with nothing set, one from the set, one from the second reset.
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[0].bytes, Message({222, 1, 255, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Sent()[2].bytes, Sent()[0].bytes);
    EXPECT_TRUE(m_Rules.GetRules().empty());
}

TEST_F(WeaponRulesTest, TwentyOneOverridesReachAJoinerAsTwentyAndOne) {
    m_Rules.SendTo(7);
    EXPECT_TRUE(Sent().empty());

    for (int32_t field = 1; field <= 21; ++field) {
        // Weapon 3 is filled before weapon 2, so that insertion order and map order differ and the
        // checks below can tell them apart.
        m_Rules.SetValue(field <= 12 ? 3 : 2, field, field);
    }
    m_Recorder.Clear();
    m_Rules.SendTo(7);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].nPlayerIndex, 7);
    EXPECT_EQ(Sent()[1].nPlayerIndex, 7);
    // Two bytes of head, then six for each entry: 122 bytes for twenty entries, 8 for the one left
    // over.
    ASSERT_EQ(Sent()[0].bytes.size(), 2u + 20u * 6u);
    ASSERT_EQ(Sent()[1].bytes.size(), 2u + 6u);
    EXPECT_EQ(Sent()[0].bytes[0], 222);
    EXPECT_EQ(Sent()[0].bytes[1], 20);
    // Map order: weapon 2 (fields 13 to 21) before weapon 3 (fields 1 to 12).
    EXPECT_EQ(std::vector<uint8_t>(Sent()[0].bytes.begin() + 2, Sent()[0].bytes.begin() + 8),
              Entry(2, 13, EncodeWeaponValue(13, 13)));
    EXPECT_EQ(std::vector<uint8_t>(Sent()[0].bytes.begin() + 8, Sent()[0].bytes.begin() + 14),
              Entry(2, 14, 14));
    std::vector<uint8_t> last = {222, 1};
    std::vector<uint8_t> entry = Entry(3, 12, EncodeWeaponValue(12, 12));
    last.insert(last.end(), entry.begin(), entry.end());
    EXPECT_EQ(Sent()[1].bytes, last);
}

TEST_F(WeaponRulesTest, TwentyOverridesAreOneMessage) {
    for (int32_t field = 1; field <= 20; ++field) {
        m_Rules.SetValue(4, field, 0);
    }
    m_Recorder.Clear();
    // Exactly a full message: no second, empty one may follow.
    SendWeaponRules(m_Network, -1, m_Rules.GetRules());
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].bytes[1], 20);
}

TEST(WeaponValueEncoding, WholeNumberFieldsTruncateAndKeepLow32Bits) {
    struct Case {
        double fValue;
        uint32_t uBits;
    };
    // The fraction is cut toward zero, so -7.9 becomes -7, which is 0xFFFFFFF9. 2^32 + 5 keeps its
    // low 32 bits, 5. Values far outside the integer range and NaN give 0.
    const Case cases[] = {{7.9, 7u},
                          {-7.9, 0xFFFFFFF9u},
                          {-1.0, 0xFFFFFFFFu},
                          {4294967296.0 + 5, 5u},
                          {1e300, 0u},
                          {-1e300, 0u},
                          {NAN, 0u}};
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeWeaponValue(1, c.fValue), c.uBits) << c.fValue;
    }
    // Decoding reads the bits as unsigned, so an encoded -1 comes back as 4294967295.
    EXPECT_EQ(DecodeWeaponValue(14, 0xFFFFFFFFu), 4294967295.0);
}

TEST(WeaponValueEncoding, OtherFieldsKeepSingleBits) {
    EXPECT_EQ(EncodeWeaponValue(2, 1.0), 0x3F800000u);
    // A double too large for single precision becomes the infinity of its sign.
    EXPECT_EQ(EncodeWeaponValue(2, 1e300), 0x7F800000u);
    EXPECT_EQ(EncodeWeaponValue(2, -1e300), 0xFF800000u);
    EXPECT_EQ(DecodeWeaponValue(2, 0x3F800000u), 1.0);
}

}  // namespace

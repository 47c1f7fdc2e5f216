// Hit records across the tick's wrap points: a record opened just before the
// tick passes 2^31 or 2^32 lives exactly its lifetime, a freed record is
// free whatever the tick, and serials start at 1.
#include <gtest/gtest.h>

#include <cstdint>

#include "server/players/hit_records.h"

namespace {

class HitRecordsAtTick : public testing::TestWithParam<uint32_t> {};

// With "expiry 0 means free" and a signed "not before now" test, cleared
// records counted as live once the tick passed 2^31, and a record whose
// expiry wrapped past 2^32 counted as lapsed at once.
TEST_P(HitRecordsAtTick, LiveForItsLifetimeAcrossTheWrap) {
    const uint32_t opened = GetParam() - 100;
    CHitRecords records;
    EXPECT_EQ(records.FindFree(opened), 3);
    uint16_t serial = records.Open(3, 16, 6000, opened);
    EXPECT_EQ(serial, 1);
    EXPECT_EQ(records.Find(serial, opened), 3);
    EXPECT_EQ(records.Find(serial, opened + 6000), 3);
    EXPECT_EQ(records.Find(serial, opened + 6001), -1);  // lapsed 1 ms ago
    EXPECT_EQ(records.FindFree(opened + 200), 2);
    EXPECT_EQ(records.FindFree(opened + 6001), 3);
}

TEST_P(HitRecordsAtTick, FreedAndClearedRecordsAreFree) {
    const uint32_t now = GetParam();
    CHitRecords records;
    // Nothing was opened: no serial, not even the initial ones, finds a record.
    for (uint32_t serial : {0u, 1u, 65535u}) {
        EXPECT_EQ(records.Find(static_cast<uint16_t>(serial), now), -1);
    }
    for (int i = 3; i >= 0; --i) {
        ASSERT_EQ(records.FindFree(now), i);
        records.Open(i, 12, 6000, now);
    }
    EXPECT_EQ(records.FindFree(now + 1), -1);  // four live: a fifth is dropped
    records.Free(1);
    EXPECT_EQ(records.FindFree(now + 1), 1);
    EXPECT_EQ(records.Find(records.GetSerial(1), now + 1), -1);
    records.Clear();
    EXPECT_EQ(records.FindFree(now + 1), 3);
    EXPECT_EQ(records.Find(records.GetSerial(0), now + 1), -1);
}

INSTANTIATE_TEST_SUITE_P(WrapPoints, HitRecordsAtTick,
                         testing::Values(0x80000000u, 0u, 0x7FFFFFFFu + 50u, 0xFFFFFFFFu));

TEST(HitRecordsTest, FindTakesTheLowestLiveIndexOfASerial) {
    CHitRecords records;
    for (int i = 0; i < 65535; ++i) {
        records.Open(3, 12, 6000, 1000);
    }
    // The serial counter has wrapped: 65536 openings later serial 1 comes again.
    EXPECT_EQ(records.GetNextSerial(), 0);
    records.Open(2, 12, 6000, 1000);  // serial 0
    uint16_t again = records.Open(1, 12, 6000, 1000);
    records.Open(0, 13, 12000, 1000);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(records.Find(0, 1000), 2);
    EXPECT_EQ(records.Find(1, 1000), 1);
    EXPECT_EQ(records.GetWeapon(0), 13);
}

struct LifetimeCase {
    int32_t base;
    bool onFootHolding;
    uint16_t seatedModel;
    uint32_t lifetime;
    uint8_t explosion;
};

TEST(HitRecordsTest, LifetimeAndExplosionByBaseWeapon) {
    const LifetimeCase cases[] = {
        {16, true, 0, 6000, 2}, {30, false, 155, 6000, 2}, {16, false, 154, 0, 2},
        {30, false, 0, 0, 2},   {12, true, 0, 6000, 0},    {13, true, 0, 12000, 0},
        {14, true, 0, 5000, 0}, {15, true, 0, 7000, 1},    {15, false, 155, 0, 1},
        {12, false, 155, 0, 0}, {22, true, 0, 0, 0},       {-1, true, 0, 0, 0},
    };
    for (const LifetimeCase& c : cases) {
        EXPECT_EQ(GetHitLifetime(c.base, c.onFootHolding, c.seatedModel), c.lifetime)
            << c.base << " " << c.onFootHolding << " " << c.seatedModel;
        EXPECT_EQ(GetHitExplosionType(c.base), c.explosion) << c.base;
    }
}

}  // namespace

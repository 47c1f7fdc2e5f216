// The class table and the spawn-screen settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "server/players/player_class_table.h"

namespace {

// Tests the table on its own, without a server: classes are added and read back by index, and the
// spawn-screen vectors are set and read back. ClassAt marks a record by its x, so a test can tell
// which record an index returned.
PlayerClass ClassAt(float x) {
    PlayerClass record;
    record.classByte0 = 7;
    record.position = CVector(x, 0.0f, 0.0f);
    return record;
}

}  // namespace

TEST(PlayerClassTable, TheFiftyFirstClassIsRefusedAndTheCountStays) {
    CPlayerClassTable table;
    // Indices are given in the order of adding, starting at 0, until the table is full.
    for (int32_t i = 0; i < kMaxPlayerClassCount; i++) {
        PlayerClass record = ClassAt(static_cast<float>(i));
        EXPECT_EQ(table.AddPlayerClass(&record), i);
    }
    PlayerClass extra = ClassAt(99.0f);
    EXPECT_EQ(table.AddPlayerClass(&extra), -1);
    EXPECT_EQ(table.GetClassCount(), kMaxPlayerClassCount);
    // The last entry still holds its own 49 and not the 99 of the refused record.
    EXPECT_EQ(table.GetPlayerClass(49)->position.x, 49.0f);
}

TEST(PlayerClassTable, IndicesOutsideTheAddedClassesFindNothing) {
    CPlayerClassTable table;
    PlayerClass record = ClassAt(1.0f);
    table.AddPlayerClass(&record);
    // Adding the same record twice makes two entries, so 0 and 1 are valid and 2 is the first
    // index past them.
    table.AddPlayerClass(&record);
    EXPECT_EQ(table.GetPlayerClass(-1), nullptr);
    EXPECT_EQ(table.GetPlayerClass(2), nullptr);  // the count
    EXPECT_EQ(table.GetPlayerClass(kMaxPlayerClassCount), nullptr);
    ASSERT_NE(table.GetPlayerClass(1), nullptr);
    EXPECT_EQ(table.GetPlayerClass(1)->classByte0, 7);
}

TEST(PlayerClassTable, AClassKeepsAPositionOutsideTheWorldBox) {
    CPlayerClassTable table;
    // 5000 is kept as given here, while the spawn-screen setters below would hold it to 1550.
    PlayerClass record = ClassAt(5000.0f);
    ASSERT_EQ(table.AddPlayerClass(&record), 0);
    EXPECT_EQ(table.GetPlayerClass(0)->position.x, 5000.0f);
}

TEST(PlayerClassTable, SpawnScreenDefaultsAndSwitch) {
    CPlayerClassTable table;
    EXPECT_EQ(table.GetClassesEnabled(), 1);
    EXPECT_FLOAT_EQ(table.GetSpawnPlayerPosition().x, 475.755f);
    EXPECT_FLOAT_EQ(table.GetSpawnCameraPosition().y, -1720.071f);
    EXPECT_FLOAT_EQ(table.GetSpawnCameraLookAt().z, 63.102f);
    table.SetClassesEnabled(0);
    EXPECT_EQ(table.GetClassesEnabled(), 0);
}

TEST(PlayerClassTable, SpawnScreenVectorsAreStoredClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CPlayerClassTable table;
    // Each component is treated separately. A finite value is held to its limits, x from -2350 to
    // 1550 and z from -100 to 20000, while NaN and infinity become 0 and not the nearest limit.
    table.SetSpawnPlayerPosition(5000.0f, nan, -500.0f);
    table.SetSpawnCameraPosition(-3000.0f, 100.0f, 30000.0f);
    table.SetSpawnCameraLookAt(INFINITY, 2.0f, 3.0f);
    const CVector& player = table.GetSpawnPlayerPosition();
    EXPECT_EQ(player.x, 1550.0f);
    EXPECT_EQ(player.y, 0.0f);
    EXPECT_EQ(player.z, -100.0f);
    EXPECT_EQ(table.GetSpawnCameraPosition().x, -2350.0f);
    EXPECT_EQ(table.GetSpawnCameraPosition().z, 20000.0f);
    EXPECT_EQ(table.GetSpawnCameraLookAt().x, 0.0f);
    EXPECT_EQ(table.GetSpawnCameraLookAt().y, 2.0f);
}

/*
 * Checks the built-in weapon table and the lookups around it: a weapon's slot, its default values,
 * its base weapon and whether its shots are relayed. The lookups get an empty set of custom
 * weapons, so the answers come from the built-in rules alone.
 */
#include "server/entities/weapon_table.h"

#include <gtest/gtest.h>

#include "server/entities/custom_weapons.h"

namespace {

TEST(WeaponTable, SlotsOfEveryKindOfNumber) {
    const CCustomWeapons none;
    struct Case {
        int32_t nWeapon;
        int32_t nSlot;
    };
    // Mostly the two ends of each range. Weapons 28 and 29 are in slot 8, between the ranges of
    // slots 6 and 7, and numbers without a range of their own, negative ones too, get slot 10.
    const Case cases[] = {{0, 0},  {1, 0},   {2, 1},   {11, 1},  {12, 2},   {16, 2},
                          {17, 3}, {18, 3},  {19, 4},  {21, 4},  {22, 5},   {25, 5},
                          {26, 6}, {27, 6},  {28, 8},  {29, 8},  {30, 7},   {33, 7},
                          {34, 9}, {35, 10}, {-1, 10}, {99, 10}, {150, 10}, {250, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetWeaponSlot(c.nWeapon, &none), c.nSlot) << "weapon " << c.nWeapon;
    }
}

TEST(WeaponTable, SlotFieldEqualsTheSlotOfEveryGameWeapon) {
    const CCustomWeapons none;
    for (uint32_t weapon = 0; weapon < static_cast<uint32_t>(WEAPON_TABLE_COUNT); ++weapon) {
        // The slot is kept both as field 25 of the table and in GetWeaponSlot; a change to one
        // must be made in the other.
        EXPECT_EQ(GetDefaultWeaponValue(weapon, 25),
                  GetWeaponSlot(static_cast<int32_t>(weapon), &none))
            << "weapon " << weapon;
    }
}

TEST(WeaponTable, FullRowsOfWeaponsZeroAndTwentyTwo) {
    // Fields count from 1 and the arrays from 0. Fractions are written as floats because the
    // table's values are singles widened to double.
    const double row0[25] = {0, 2.4f, 250, 100, 1000, 8,  -1, 0.6f, -1, -1, 0.1f,    0.65f, 0.3f,
                             7, 0,    99,  6,   0,    99, 12, 99,   -1, -1, 1056768, 0};
    const double row22[25] = {1,  30, 119, 500, 50, 20, -1, -1, -1,  -1, 0.45f,  -0.05f, 0.11f,
                              14, 11, 15,  14,  11, 15, 12, 99, 281, -1, 164032, 5};
    for (int32_t field = 1; field <= 25; ++field) {
        EXPECT_EQ(GetDefaultWeaponValue(0, field), row0[field - 1]) << "field " << field;
        EXPECT_EQ(GetDefaultWeaponValue(22, field), row22[field - 1]) << "field " << field;
    }
    EXPECT_EQ(GetDefaultWeaponValue(0, 2), 2.4000000953674316);
}

TEST(WeaponTable, PickupModelsAndOutOfRangeValues) {
    EXPECT_EQ(GetDefaultWeaponValue(12, 22), 270.0);
    EXPECT_EQ(GetDefaultWeaponValue(13, 22), 270.0);
    EXPECT_EQ(GetDefaultWeaponValue(13, 23), 291.0);
    EXPECT_EQ(GetDefaultWeaponValue(33, 24), 512.0);
    EXPECT_EQ(GetDefaultWeaponValue(34, 1), 0.0);
    EXPECT_EQ(GetDefaultWeaponValue(0, 0), 0.0);
    EXPECT_EQ(GetDefaultWeaponValue(0, 26), 0.0);
    // What a weapon number of -1 becomes when unsigned; it must read as 0, not reach outside the
    // table.
    EXPECT_EQ(GetDefaultWeaponValue(0xFFFFFFFFu, 1), 0.0);
}

TEST(WeaponTable, BaseWeaponsAndShotRelay) {
    const CCustomWeapons none;
    // 150 has no base weapon here, while 300 comes back unchanged.
    EXPECT_EQ(GetBaseWeapon(150, &none), -1);
    EXPECT_FALSE(IsShotRelayWeapon(150, &none));
    EXPECT_EQ(GetBaseWeapon(22, &none), 22);
    EXPECT_EQ(GetBaseWeapon(300, &none), 300);
    EXPECT_TRUE(IsShotRelayWeapon(28, &none));
    EXPECT_TRUE(IsShotRelayWeapon(29, &none));
    EXPECT_FALSE(IsShotRelayWeapon(27, &none));
}

}  // namespace

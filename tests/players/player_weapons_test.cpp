// The ten weapon slots of a player: what is stored, what is refused, and
// the slot tests that keep every index inside the arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "server/players/player_weapons.h"

// Weapon 22 belongs to slot 5 and Store answers with that slot, so a held-down amount still counts
// as a successful store. Each case uses a new object, so the ammunition of one case cannot hide a
// failure in the next.
TEST(PlayerWeapons, StoreHoldsAmmunitionToZeroThroughFiftyThousand) {
    struct Case {
        // Wider than the stored type, so that amounts below zero and above 65535 reach Store
        // unchanged.
        int64_t ammo;
        uint16_t stored;
    };
    // A negative amount once became 65536 plus the amount.
    const Case cases[] = {{60000, 50000},
                          {50000, 50000},
                          {30, 30},
                          {0, 0},
                          {-1, 0},
                          {-40000, 0},
                          {std::numeric_limits<int32_t>::min(), 0}};
    for (const Case& c : cases) {
        CPlayerWeapons weapons;
        ASSERT_EQ(weapons.Store(22, c.ammo), 5) << c.ammo;
        EXPECT_EQ(weapons.GetWeaponAtSlot(5), 22);
        EXPECT_EQ(weapons.GetAmmoAtSlot(5), c.stored) << c.ammo;
    }
}

TEST(PlayerWeapons, WeaponsWithoutASlotOrAboveOneByteAreRefused) {
    // 35 and 99 fit in one byte and are refused for having no slot, while 278 and 256 do not fit
    // in it.
    CPlayerWeapons weapons;
    // 278 would become 22 in the byte the client is told.
    for (int32_t weapon : {278, 256, -1, 35, 99}) {
        EXPECT_EQ(weapons.Store(weapon, 10), -1) << weapon;
        EXPECT_FALSE(weapons.Remove(weapon)) << weapon;
    }
    // Weapon 0 marks an empty slot; a refused store must leave all ten that way.
    for (int32_t slot = 0; slot < kWeaponSlotCount; slot++) {
        EXPECT_EQ(weapons.GetWeaponAtSlot(slot), 0);
    }
}

TEST(PlayerWeapons, SlotGettersAnswerZeroOutsideTheTenSlots) {
    CPlayerWeapons weapons;
    // Weapons 1 and 34 fill the first and the last slot, so a getter that moved a bad index to the
    // nearest end would answer 1 or 34 and fail.
    weapons.Store(1, 1);
    weapons.Store(34, 9);
    // A negative slot once read before the array.
    for (int32_t slot : {-1, -100, 10, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(weapons.GetWeaponAtSlot(slot), 0) << slot;
        EXPECT_EQ(weapons.GetAmmoAtSlot(slot), 0) << slot;
    }
    EXPECT_EQ(weapons.GetWeaponAtSlot(0), 1);
    EXPECT_EQ(weapons.GetWeaponAtSlot(9), 34);
}

TEST(PlayerWeapons, GiftsAddToTheSameWeaponAndMeleeHoldsOneRound) {
    CPlayerWeapons weapons;
    EXPECT_EQ(weapons.GiftAmmo(1, 500), 1);
    EXPECT_EQ(weapons.GiftAmmo(5, 500), 1);
    weapons.Store(24, 20);
    EXPECT_EQ(weapons.GiftAmmo(24, 30), 50);
    // 22 and 24 share slot 5, so this store replaces 24. The next gift of 24 then counts from
    // zero: 30, not 50.
    weapons.Store(22, 20);
    EXPECT_EQ(weapons.GiftAmmo(24, 30), 30);
    weapons.Store(24, 50000);
    // The sum is taken wide and only then held to the limit.
    int64_t sum = weapons.GiftAmmo(24, std::numeric_limits<int32_t>::max());
    EXPECT_GT(sum, std::numeric_limits<int32_t>::max());
    weapons.Store(24, sum);
    EXPECT_EQ(weapons.GetAmmoAtSlot(5), 50000);
}

TEST(PlayerWeapons, SelectingASlotTakesItsWeaponAndOnlyTenSlotsExist) {
    CPlayerWeapons weapons;
    weapons.Store(31, 400);
    EXPECT_TRUE(weapons.SelectSlot(7));
    EXPECT_EQ(weapons.GetSlot(), 7);
    EXPECT_EQ(weapons.GetWeapon(), 31);
    EXPECT_EQ(weapons.GetAmmo(), 400);
    // A refused selection answers false and leaves the current slot at 7.
    EXPECT_FALSE(weapons.SelectSlot(10));
    EXPECT_FALSE(weapons.SelectSlot(-1));
    EXPECT_EQ(weapons.GetSlot(), 7);
}

TEST(PlayerWeapons, RemovingTheCurrentWeaponFallsBackToSlotZero) {
    CPlayerWeapons weapons;
    weapons.Store(1, 1);
    weapons.Store(31, 400);
    weapons.SelectSlot(7);
    // The answer is true although weapon 30 is not held: it says that the weapon has a slot, not
    // that something was taken out.
    EXPECT_TRUE(weapons.Remove(30));  // slot 7 holds another weapon: kept
    EXPECT_EQ(weapons.GetWeaponAtSlot(7), 31);
    EXPECT_TRUE(weapons.Remove(31));
    EXPECT_EQ(weapons.GetWeaponAtSlot(7), 0);
    EXPECT_EQ(weapons.GetAmmoAtSlot(7), 0);
    // Weapon 1 was put in slot 0 so that the fallback shows in GetWeapon too.
    EXPECT_EQ(weapons.GetSlot(), 0);
    EXPECT_EQ(weapons.GetWeapon(), 1);
}

TEST(PlayerWeapons, ResetEmptiesEverything) {
    CPlayerWeapons weapons;
    weapons.Store(31, 400);
    weapons.SelectSlot(7);
    weapons.Reset();
    EXPECT_EQ(weapons.GetSlot(), 0);
    EXPECT_EQ(weapons.GetWeapon(), 0);
    EXPECT_EQ(weapons.GetAmmo(), 0);
    EXPECT_EQ(weapons.GetWeaponAtSlot(7), 0);
}

// The effects of automatic pickups by model, and health or armour that a
// pickup only ever raises.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "server/entities/pickup_effect.h"

namespace {

struct EffectCase {
    int32_t model;
    PickupEffectKind kind;
    int32_t weapon;
};

TEST(PickupEffectTest, EffectByModel) {
    // The models sit on both sides of each change of answer: 269 is still set as weapon 11 while
    // 270 is given as weapon 12, and 336 does nothing while 337 is money. Model -366 checks that a
    // negative number is not taken for 366, which is health.
    const EffectCase cases[] = {
        {258, PICKUP_EFFECT_NONE, 0},         {259, PICKUP_EFFECT_SET_WEAPON, 1},
        {269, PICKUP_EFFECT_SET_WEAPON, 11},  {270, PICKUP_EFFECT_GIVE_WEAPON, 12},
        {271, PICKUP_EFFECT_GIVE_WEAPON, 14}, {276, PICKUP_EFFECT_GIVE_WEAPON, 27},
        {277, PICKUP_EFFECT_GIVE_WEAPON, 19}, {280, PICKUP_EFFECT_GIVE_WEAPON, 26},
        {281, PICKUP_EFFECT_GIVE_WEAPON, 22}, {285, PICKUP_EFFECT_GIVE_WEAPON, 28},
        {290, PICKUP_EFFECT_GIVE_WEAPON, 33}, {291, PICKUP_EFFECT_NONE, 0},
        {336, PICKUP_EFFECT_NONE, 0},         {337, PICKUP_EFFECT_MONEY, 0},
        {365, PICKUP_EFFECT_NONE, 0},         {366, PICKUP_EFFECT_HEALTH, 0},
        {367, PICKUP_EFFECT_NONE, 0},         {368, PICKUP_EFFECT_ARMOUR, 0},
        {369, PICKUP_EFFECT_NONE, 0},         {-366, PICKUP_EFFECT_NONE, 0},
    };
    for (const EffectCase& c : cases) {
        PickupEffect effect = GetPickupEffect(c.model);
        EXPECT_EQ(effect.kind, c.kind) << c.model;
        EXPECT_EQ(effect.nWeapon, c.weapon) << c.model;
    }
}

struct StatCase {
    float current;
    int32_t quantity;
    bool raised;
    // Read only when raised is true; the zeros in the other rows are never compared.
    float result;
};

TEST(PickupEffectTest, HealthAndArmourOnlyRiseAndStopAt100) {
    // 80 + 30 would be 110 and stops at 100, and the largest int32 added to 0 must also end at 100
    // rather than overflow. A stat of 120 is refused, not pulled down to 100.
    const StatCase cases[] = {
        {80, 30, true, 100}, {50, 30, true, 80},
        {100, 30, false, 0}, {50, -10, false, 0},
        {50, 0, false, 0},   {0, std::numeric_limits<int32_t>::max(), true, 100},
        {120, 5, false, 0},  {99.5f, 1, true, 100},
    };
    for (const StatCase& c : cases) {
        // The -1 shows whether out was written: a refused raise must leave it as it was.
        float out = -1;
        EXPECT_EQ(RaisePickupStat(c.current, c.quantity, &out), c.raised)
            << c.current << " + " << c.quantity;
        EXPECT_EQ(out, c.raised ? c.result : -1) << c.current << " + " << c.quantity;
    }
}

}  // namespace

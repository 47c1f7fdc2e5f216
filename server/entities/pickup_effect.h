// What collecting an automatic pickup does to the player, by the pickup's
// model: a weapon put in its slot, ammunition added to a weapon, money, or
// health or armour raised towards 100.
#pragma once

#include <cstdint>

enum PickupEffectKind : uint8_t {
    PICKUP_EFFECT_NONE = 0,
    PICKUP_EFFECT_SET_WEAPON,   // the weapon with ammunition 1
    PICKUP_EFFECT_GIVE_WEAPON,  // the weapon with the quantity as ammunition
    PICKUP_EFFECT_MONEY,        // the quantity added, held at the 32-bit limits
    PICKUP_EFFECT_HEALTH,
    PICKUP_EFFECT_ARMOUR,
};

struct PickupEffect {
    PickupEffectKind kind;
    int32_t nWeapon;  // for the two weapon effects
};

constexpr int32_t kHealthPickupModel = 366;
constexpr int32_t kArmourPickupModel = 368;
constexpr int32_t kMoneyPickupModel = 337;

PickupEffect GetPickupEffect(int32_t model);

// The health or armour a pickup of quantity leaves: current + quantity, at
// most 100. Answers false, leaving *raised alone, when that is not above
// current (a pickup never lowers either).
bool RaisePickupStat(float current, int32_t quantity, float* raised);

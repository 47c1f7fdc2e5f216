/*
 * Maps a pickup's model to its effect through two adjoining weapon ranges and three single models,
 * and works out capped health and armour gains.
 */
#include "server/entities/pickup_effect.h"

#include <cstdint>

namespace {

constexpr int32_t kFirstSetWeaponModel = 259;
constexpr int32_t kLastSetWeaponModel = 269;
constexpr int32_t kFirstGiveWeaponModel = 270;

// The weapons of models 270 to 290, in model order.
constexpr int32_t kGiveWeapons[] = {12, 14, 15, 16, 17, 18, 27, 19, 20, 21, 26,
                                    22, 23, 24, 25, 28, 29, 30, 31, 32, 33};
constexpr int32_t kGiveWeaponCount = sizeof(kGiveWeapons) / sizeof(kGiveWeapons[0]);

constexpr float kPickupStatLimit = 100.0f;

}  // namespace

PickupEffect GetPickupEffect(int32_t model) {
    if (model >= kFirstSetWeaponModel && model <= kLastSetWeaponModel) {
        // Models 259 to 269 give weapons 1 to 11.
        return {PICKUP_EFFECT_SET_WEAPON, model - (kFirstSetWeaponModel - 1)};
    }
    if (model >= kFirstGiveWeaponModel && model < kFirstGiveWeaponModel + kGiveWeaponCount) {
        // The range follows the table's length; model 276 is index 6, weapon 27.
        return {PICKUP_EFFECT_GIVE_WEAPON, kGiveWeapons[model - kFirstGiveWeaponModel]};
    }
    switch (model) {
        case kMoneyPickupModel:
            return {PICKUP_EFFECT_MONEY, 0};
        case kHealthPickupModel:
            return {PICKUP_EFFECT_HEALTH, 0};
        case kArmourPickupModel:
            return {PICKUP_EFFECT_ARMOUR, 0};
        default:
            return {PICKUP_EFFECT_NONE, 0};
    }
}

bool RaisePickupStat(float current, int32_t quantity, float* raised) {
    double value = static_cast<double>(current) + quantity;
    if (value > kPickupStatLimit) {
        value = kPickupStatLimit;
    }
    // 90 + 25 is held at 100 and accepted; 100 + 10 is also held at 100, no gain, and refused. The
    // negated test refuses a NaN too.
    if (!(value > current)) {
        return false;
    }
    *raised = static_cast<float>(value);
    return true;
}

// What an automatic pickup gives the player who collects it.
#include "server/players/player.h"

void CPlayer::ApplyPickupEffect(const PickupEffect& effect, int32_t quantity) {
    float raised = 0.0f;
    switch (effect.kind) {
        case PICKUP_EFFECT_SET_WEAPON:
            // The quantity plays no part here: the ammo is 1, whereas the next case passes the
            // quantity on.
            SetWeapon(effect.nWeapon, 1, true);
            break;
        case PICKUP_EFFECT_GIVE_WEAPON:
            GiveWeapon(effect.nWeapon, quantity, true);
            break;
        case PICKUP_EFFECT_MONEY:
            GiveMoney(quantity);
            break;
        case PICKUP_EFFECT_HEALTH:
            if (RaisePickupStat(GetHealth(), quantity, &raised)) {
                // The result lands in raised only for this call, and the cast drops its fraction:
                // 62.5 is set as 62. The value must fit 0 to 255.
                SetHealth(static_cast<uint8_t>(raised), true);
            }
            break;
        case PICKUP_EFFECT_ARMOUR:
            if (RaisePickupStat(GetArmour(), quantity, &raised)) {
                SetArmour(static_cast<uint8_t>(raised), true);
            }
            break;
        case PICKUP_EFFECT_NONE:
            break;
    }
}

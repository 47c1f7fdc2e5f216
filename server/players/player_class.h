// One selectable player class, as kept by the server object.
#pragma once

#include <cstdint>

#include "base/vector.h"

struct PlayerClass {
    // Passed on to the player's state without being interpreted.
    uint8_t classByte0 = 0;
    uint8_t classByte1 = 0;
    uint32_t colour = 0;
    CVector position;
    float angle = 0.0f;
    uint8_t weapons[3] = {0, 0, 0};  // 0 = none
    uint16_t ammo[3] = {0, 0, 0};
};

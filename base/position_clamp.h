// The box every position given to a player or an entity is kept in.
#pragma once

#include "base/vector.h"

constexpr float kWorldBoxMinX = -2350.0f;
constexpr float kWorldBoxMaxX = 1550.0f;
constexpr float kWorldBoxMinY = -1950.0f;
constexpr float kWorldBoxMaxY = 1950.0f;
constexpr float kWorldBoxMinZ = -100.0f;
constexpr float kWorldBoxMaxZ = 20000.0f;

bool IsFiniteFloat(float f);

// Each coordinate in turn: not finite becomes 0, otherwise it is limited to
// the box.
void ClampPosition(CVector* p);

#pragma once

#include "base/vector.h"

// Squared 3-D distance in f32, summed as y, then x, then z, so that every
// caller (streaming, pickups, hits) gets the same rounding.
float GetDistanceSquared(const CVector* a, const CVector* b);
// The root of GetDistanceSquared, taken in double precision.
float GetDistance(const CVector* a, const CVector* b);

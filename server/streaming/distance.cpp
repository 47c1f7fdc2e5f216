/*
 * Measures how far apart two points are: offsets of 3, 4 and 0 give 25 squared and 5 as distance.
 */
#include "server/streaming/distance.h"

#include <cmath>

float GetDistanceSquared(const CVector* a, const CVector* b) {
    float fDy = b->y - a->y;
    float fDx = b->x - a->x;
    float fDz = b->z - a->z;
    float fSum = fDy * fDy + fDx * fDx;
    return fSum + fDz * fDz;
}

float GetDistance(const CVector* a, const CVector* b) {
    return static_cast<float>(std::sqrt(static_cast<double>(GetDistanceSquared(a, b))));
}

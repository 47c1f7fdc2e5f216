/*
 * Limits a position in place, one axis at a time, so a bad coordinate leaves the others alone.
 */
#include "base/position_clamp.h"

#include <cmath>

bool IsFiniteFloat(float f) {
    return std::isfinite(f);
}

namespace {

float ClampCoordinate(float value, float low, float high) {
    // Checked first: NaN fails both comparisons below and would pass through.
    if (!IsFiniteFloat(value)) {
        return 0.0f;
    }
    if (value < low) {
        return low;
    }
    if (value > high) {
        return high;
    }
    return value;
}

}  // namespace

void ClampPosition(CVector* p) {
    p->x = ClampCoordinate(p->x, kWorldBoxMinX, kWorldBoxMaxX);
    p->y = ClampCoordinate(p->y, kWorldBoxMinY, kWorldBoxMaxY);
    p->z = ClampCoordinate(p->z, kWorldBoxMinZ, kWorldBoxMaxZ);
}

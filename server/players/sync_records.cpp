/*
 * Makes zero-filled records and cleans received ones float by float, so a NaN in one coordinate
 * leaves the other two as they were.
 */
#include "server/players/sync_records.h"

#include "base/position_clamp.h"

namespace {

float WithoutNonFinite(float f) {
    return IsFiniteFloat(f) ? f : 0.0f;
}

}  // namespace

OnFootSyncRecord MakeEmptyOnFootRecord() {
    return OnFootSyncRecord{};
}

AimSyncRecord MakeEmptyAimRecord() {
    return AimSyncRecord{};
}

CVector WithoutNonFinite(CVector v) {
    return CVector(WithoutNonFinite(v.x), WithoutNonFinite(v.y), WithoutNonFinite(v.z));
}

// Only the float fields need this; the integer fields stay as received, whatever their range.
void ClearNonFinite(OnFootSyncRecord* record) {
    record->vPosition = WithoutNonFinite(record->vPosition);
    record->fHeading = WithoutNonFinite(record->fHeading);
    record->vSpeed = WithoutNonFinite(record->vSpeed);
}

void ClearNonFinite(AimSyncRecord* record) {
    record->vDirection = WithoutNonFinite(record->vDirection);
    record->vPoint = WithoutNonFinite(record->vPoint);
}

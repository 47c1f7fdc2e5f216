#include "server/players/far_position_entry.h"

#include "base/position_clamp.h"

namespace {

// Positions are kept inside the world box, so tenths fit an i32; a value
// outside it (which no stored position has) is held at the i32 limits
// rather than converted with undefined behaviour.
int32_t TruncateToInt32(float value) {
    if (!IsFiniteFloat(value)) {
        return 0;
    }
    if (value >= 2147483520.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

int16_t ToFarTenths(float coordinate) {
    uint32_t bits = static_cast<uint32_t>(TruncateToInt32(coordinate * 10.0f));
    return static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFF));
}

FarPositionEntry MakeFarPositionEntry(uint8_t playerId, const CVector& position) {
    FarPositionEntry entry;
    entry.nPlayerId = playerId;
    entry.anTenths[0] = ToFarTenths(position.x);
    entry.anTenths[1] = ToFarTenths(position.y);
    entry.anTenths[2] = ToFarTenths(position.z);
    return entry;
}

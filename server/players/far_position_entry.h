// One entry of the far-position list (message 197): a player that is not
// streamed in for the recipient, with its position to a tenth of a unit.
#pragma once

#include <cstdint>

#include "base/vector.h"

#pragma pack(push, 1)
struct FarPositionEntry {
    uint8_t nPlayerId;
    int16_t anTenths[3];  // x, y, z times 10
};
#pragma pack(pop)

static_assert(sizeof(FarPositionEntry) == 7, "far-position entry layout");

// Each coordinate times 10 as a float, truncated toward zero, of which only
// the low 16 bits travel: beyond 3276.7 in magnitude a coordinate wraps, as
// clients expect.
FarPositionEntry MakeFarPositionEntry(uint8_t playerId, const CVector& position);
int16_t ToFarTenths(float coordinate);

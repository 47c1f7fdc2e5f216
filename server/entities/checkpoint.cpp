#include "server/entities/checkpoint.h"

#include "server/entities/place_marker_impl.h"

template class CPlaceMarker<CCheckpoint, CheckpointTraits>;

CCheckpoint::CCheckpoint(CCheckpointPoolBase& pool, int32_t id, uint32_t ownerKey, int32_t world,
                         float x, float y, float z, int32_t r, int32_t g, int32_t b, int32_t a,
                         float radius)
    : CPlaceMarker(this, pool, id, ownerKey, world, x, y, z,
                   PlaceColour{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                               static_cast<uint8_t>(b), static_cast<uint8_t>(a)},
                   radius) {
    Enter();
}

CCheckpoint::~CCheckpoint() {
    Leave();
}

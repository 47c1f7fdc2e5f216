/*
 * Compiles the marker template for spheres and brackets each sphere's life with Enter and Leave.
 */
#include "server/entities/sphere.h"

#include "server/entities/place_marker_impl.h"

template class CPlaceMarker<CSphere, SphereTraits>;

CSphere::CSphere(CSpherePoolBase& pool, int32_t id, uint32_t ownerKey, int32_t world, float x,
                 float y, float z, int32_t r, int32_t g, int32_t b, float radius)
    : CPlaceMarker(
          this, pool, id, ownerKey, world, x, y, z,
          PlaceColour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0},
          radius) {
    Enter();
}

CSphere::~CSphere() {
    // Runs here, while the object is still a whole CSphere.
    Leave();
}

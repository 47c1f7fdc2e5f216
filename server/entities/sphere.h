// A sphere: a marked place without an alpha byte (messages 265 to 268,
// events #44 and #45, pool-change kind 9).
#pragma once

#include "server/entities/place_marker.h"
#include "server/net/server_messages.h"
#include "server/plugins/event_entity.h"

// Declared early because the traits name CSphere, while its base class needs the traits first.
class CSphere;

struct SphereTraits {
    static constexpr int32_t kKind = 9;
    static constexpr bool kHasAlpha = false;
    static constexpr ServerMessage kCreateMessage = ServerMessage::SphereCreate;
    static constexpr ServerMessage kDestroyMessage = ServerMessage::SphereDestroy;
    static constexpr ServerMessage kUpdateMessage = ServerMessage::SphereUpdate;
    static constexpr ServerMessage kColourMessage = ServerMessage::SphereColour;
};

using CSpherePoolBase = CPlaceMarker<CSphere, SphereTraits>::Pool;

// Adds nothing to the base; it gives the pool a class name of its own.
class CSpherePool : public CSpherePoolBase {};

// Passes itself to its base, so the shared marker code can work with the concrete type.
class CSphere : public CPlaceMarker<CSphere, SphereTraits> {
public:
    // Only the pool constructs spheres. ownerKey NO_OWNER_KEY: shown to
    // every player.
    CSphere(CSpherePoolBase& pool, int32_t id, uint32_t ownerKey, int32_t world, float x, float y,
            float z, int32_t r, int32_t g, int32_t b, float radius);
    // Overrides a virtual destructor, so deleting through a base pointer still runs Leave.
    ~CSphere() override;
};

// The sphere as a plugin event names it.
inline EventEntity EventOf(CSphere* sphere) {
    return {sphere, sphere->GetId()};
}

// A sphere: a marked place without an alpha byte (messages 265 to 268,
// events #44 and #45, pool-change kind 9).
#pragma once

#include "server/entities/place_marker.h"

class CSphere;
class CStreamer;

struct SphereTraits {
    static constexpr int32_t kKind = 9;
    static constexpr bool kHasAlpha = false;
    static constexpr int kCreateMessage = 265;
    static constexpr int kDestroyMessage = 266;
    static constexpr int kUpdateMessage = 267;
    static constexpr int kColourMessage = 268;

    static CSectorGrid* Grid(CStreamer* streamer);
    static void Update(CStreamer* streamer, CSphere* sphere);
    static void StreamOut(CStreamer* streamer, CSphere* sphere);
    static void ForEachViewer(CStreamer* streamer, CSphere* sphere,
                              bool (*callback)(CPlayer*, CSphere*, void*), void* context);
    static void RaiseEvent(CSphere* sphere, CPlayer* player, bool entered);
};

typedef CPlaceMarker<CSphere, SphereTraits>::Pool CSpherePoolBase;

class CSpherePool : public CSpherePoolBase {};

class CSphere : public CPlaceMarker<CSphere, SphereTraits> {
public:
    // Only the pool constructs spheres. owner null: shown to every player.
    CSphere(CSpherePoolBase& pool, int32_t id, CPlayer* owner, int32_t world, float x, float y,
            float z, int32_t r, int32_t g, int32_t b, float radius);
};

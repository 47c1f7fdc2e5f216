#include "server/entities/sphere.h"

#include "server/entities/place_marker_impl.h"
#include "server/plugins/plugin_manager.h"

template class CPlaceMarker<CSphere, SphereTraits>;

namespace {

PlaceColour MakeColour(int32_t r, int32_t g, int32_t b) {
    PlaceColour colour;
    colour.r = static_cast<uint8_t>(r);
    colour.g = static_cast<uint8_t>(g);
    colour.b = static_cast<uint8_t>(b);
    return colour;
}

}  // namespace

CSphere::CSphere(CSpherePoolBase& pool, int32_t id, CPlayer* owner, int32_t world, float x, float y,
                 float z, int32_t r, int32_t g, int32_t b, float radius)
    : CPlaceMarker(pool, id, owner, world, x, y, z, MakeColour(r, g, b), radius) {}

CSectorGrid* SphereTraits::Grid(CStreamer* streamer) {
    return streamer->GetSphereGrid();
}

void SphereTraits::Update(CStreamer* streamer, CSphere* sphere) {
    streamer->UpdateSphere(sphere);
}

void SphereTraits::StreamOut(CStreamer* streamer, CSphere* sphere) {
    streamer->StreamOutSphere(sphere);
}

void SphereTraits::ForEachViewer(CStreamer* streamer, CSphere* sphere,
                                 bool (*callback)(CPlayer*, CSphere*, void*), void* context) {
    streamer->ForEachViewerOfSphere(sphere, callback, context);
}

void SphereTraits::RaiseEvent(CSphere* sphere, CPlayer* player, bool entered) {
    if (g_pPluginManager == nullptr) {
        return;
    }
    if (entered) {
        g_pPluginManager->OnSphereEntered(sphere, player);
    } else {
        g_pPluginManager->OnSphereExited(sphere, player);
    }
}

#include "server/entities/checkpoint.h"

#include "server/entities/place_marker_impl.h"
#include "server/plugins/plugin_manager.h"

template class CPlaceMarker<CCheckpoint, CheckpointTraits>;

namespace {

PlaceColour MakeColour(int32_t r, int32_t g, int32_t b, int32_t a) {
    PlaceColour colour;
    colour.r = static_cast<uint8_t>(r);
    colour.g = static_cast<uint8_t>(g);
    colour.b = static_cast<uint8_t>(b);
    colour.a = static_cast<uint8_t>(a);
    return colour;
}

}  // namespace

CCheckpoint::CCheckpoint(CCheckpointPoolBase& pool, int32_t id, CPlayer* owner, int32_t world,
                         float x, float y, float z, int32_t r, int32_t g, int32_t b, int32_t a,
                         float radius)
    : CPlaceMarker(pool, id, owner, world, x, y, z, MakeColour(r, g, b, a), radius) {}

CSectorGrid* CheckpointTraits::Grid(CStreamer* streamer) {
    return streamer->GetCheckpointGrid();
}

void CheckpointTraits::Update(CStreamer* streamer, CCheckpoint* checkpoint) {
    streamer->UpdateCheckpoint(checkpoint);
}

void CheckpointTraits::StreamOut(CStreamer* streamer, CCheckpoint* checkpoint) {
    streamer->StreamOutCheckpoint(checkpoint);
}

void CheckpointTraits::ForEachViewer(CStreamer* streamer, CCheckpoint* checkpoint,
                                     bool (*callback)(CPlayer*, CCheckpoint*, void*),
                                     void* context) {
    streamer->ForEachViewerOfCheckpoint(checkpoint, callback, context);
}

void CheckpointTraits::RaiseEvent(CCheckpoint* checkpoint, CPlayer* player, bool entered) {
    if (g_pPluginManager == nullptr) {
        return;
    }
    if (entered) {
        g_pPluginManager->OnCheckpointEntered(checkpoint, player);
    } else {
        g_pPluginManager->OnCheckpointExited(checkpoint, player);
    }
}

// A checkpoint: a marked place with an alpha byte (messages 260 to 263,
// events #42 and #43, pool-change kind 8).
#pragma once

#include "server/entities/place_marker.h"

class CCheckpoint;
class CStreamer;

struct CheckpointTraits {
    static constexpr int32_t kKind = 8;
    static constexpr bool kHasAlpha = true;
    static constexpr int kCreateMessage = 260;
    static constexpr int kDestroyMessage = 261;
    static constexpr int kUpdateMessage = 262;
    static constexpr int kColourMessage = 263;

    static CSectorGrid* Grid(CStreamer* streamer);
    static void Update(CStreamer* streamer, CCheckpoint* checkpoint);
    static void StreamOut(CStreamer* streamer, CCheckpoint* checkpoint);
    static void ForEachViewer(CStreamer* streamer, CCheckpoint* checkpoint,
                              bool (*callback)(CPlayer*, CCheckpoint*, void*), void* context);
    static void RaiseEvent(CCheckpoint* checkpoint, CPlayer* player, bool entered);
};

typedef CPlaceMarker<CCheckpoint, CheckpointTraits>::Pool CCheckpointPoolBase;

class CCheckpointPool : public CCheckpointPoolBase {};

class CCheckpoint : public CPlaceMarker<CCheckpoint, CheckpointTraits> {
public:
    // Only the pool constructs checkpoints. owner null: shown to every player.
    CCheckpoint(CCheckpointPoolBase& pool, int32_t id, CPlayer* owner, int32_t world, float x,
                float y, float z, int32_t r, int32_t g, int32_t b, int32_t a, float radius);
};

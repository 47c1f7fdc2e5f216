// A checkpoint: a marked place with an alpha byte (messages 260 to 263,
// events #42 and #43, pool-change kind 8).
#pragma once

#include "server/entities/place_marker.h"
#include "server/net/server_messages.h"
#include "server/plugins/event_entity.h"

class CCheckpoint;

struct CheckpointTraits {
    static constexpr int32_t kKind = 8;
    static constexpr bool kHasAlpha = true;
    static constexpr ServerMessage kCreateMessage = ServerMessage::CheckpointCreate;
    static constexpr ServerMessage kDestroyMessage = ServerMessage::CheckpointDestroy;
    static constexpr ServerMessage kUpdateMessage = ServerMessage::CheckpointUpdate;
    static constexpr ServerMessage kColourMessage = ServerMessage::CheckpointColour;
};

using CCheckpointPoolBase = CPlaceMarker<CCheckpoint, CheckpointTraits>::Pool;

class CCheckpointPool : public CCheckpointPoolBase {};

class CCheckpoint : public CPlaceMarker<CCheckpoint, CheckpointTraits> {
public:
    // Only the pool constructs checkpoints. ownerKey NO_OWNER_KEY: shown to
    // every player.
    CCheckpoint(CCheckpointPoolBase& pool, int32_t id, uint32_t ownerKey, int32_t world, float x,
                float y, float z, int32_t r, int32_t g, int32_t b, int32_t a, float radius);
    ~CCheckpoint() override;
};

// The checkpoint as a plugin event names it.
inline EventEntity EventOf(CCheckpoint* checkpoint) {
    return {checkpoint, checkpoint->GetId()};
}

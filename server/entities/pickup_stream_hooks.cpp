/*
 * Lets the streamer handle pickups through plain functions: it looks one up by id, reads its
 * position and world, and has it send its create or destroy message to a player.
 */
#include "server/entities/pickup_stream_hooks.h"

#include "server/entities/pickup.h"

namespace {

// The pool the installed table looks pickups up in.
CPickupPool* g_pPickups = nullptr;

// Without a pool every id answers null.
CPickup* GetPickup(uint32_t id) {
    return g_pPickups != nullptr ? g_pPickups->Get(static_cast<int32_t>(id)) : nullptr;
}

uint32_t GetPickupId(CPickup* pickup) {
    return pickup->GetId();
}

CVector GetPickupPosition(CPickup* pickup) {
    return *pickup->GetPosition();
}

int32_t GetPickupWorld(CPickup* pickup) {
    return pickup->GetWorld();
}

void SendPickupCreate(CPickup* pickup, CPlayer* player) {
    pickup->SendCreate(static_cast<int32_t>(pickup->GetStreamer()->GetPlayerId(player)));
}

void SendPickupDestroy(CPickup* pickup, CPlayer* player) {
    pickup->SendDestroy(static_cast<int32_t>(pickup->GetStreamer()->GetPlayerId(player)));
}

// Pickups have no owner, so their table has no owner test.
const StreamEntityHooks<CPickup> g_PickupHooks = {
    &GetPickup, &GetPickupId,      &GetPickupPosition, &GetPickupWorld,
    nullptr,    &SendPickupCreate, &SendPickupDestroy,
};

}  // namespace

// The pool pointer is shared by the whole file, so a later call redirects tables handed out
// earlier as well.
const StreamEntityHooks<CPickup>* GetPickupStreamHooks(CPickupPool* pPool) {
    g_pPickups = pPool;
    return &g_PickupHooks;
}

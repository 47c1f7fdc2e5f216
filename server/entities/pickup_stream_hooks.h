// The streamer's table for pickups, looking them up in the given pool;
// installed when the server object creates its streamer.
#pragma once

#include "server/streaming/stream_hooks.h"

class CPickup;
class CPickupPool;

const StreamEntityHooks<CPickup>* GetPickupStreamHooks(CPickupPool* pPool);

// The streamer's tables for pickups, objects, checkpoints and spheres, looking the
// entities up in the given pools; installed when the server object creates
// its streamer.
#pragma once

#include "server/streaming/stream_hooks.h"

class CPickup;
class CPickupPool;
class CObject;
class CObjectPool;
class CCheckpoint;
class CCheckpointPool;
class CSphere;
class CSpherePool;

const StreamEntityHooks<CPickup>* GetPickupStreamHooks(CPickupPool* pPool);
const StreamEntityHooks<CObject>* GetObjectStreamHooks(CObjectPool* pPool);
const StreamEntityHooks<CCheckpoint>* GetCheckpointStreamHooks(CCheckpointPool* pPool);
const StreamEntityHooks<CSphere>* GetSphereStreamHooks(CSpherePool* pPool);

// The streamer's tables for objects, checkpoints and spheres, looking the
// entities up in the given pools; installed when the server object creates
// its streamer.
#pragma once

#include "server/streaming/stream_hooks.h"

class CObject;
class CObjectPool;
class CCheckpoint;
class CCheckpointPool;
class CSphere;
class CSpherePool;

const StreamEntityHooks<CObject>* GetObjectStreamHooks(CObjectPool* pPool);
const StreamEntityHooks<CCheckpoint>* GetCheckpointStreamHooks(CCheckpointPool* pPool);
const StreamEntityHooks<CSphere>* GetSphereStreamHooks(CSpherePool* pPool);

// The streamer's tables for objects, checkpoints and spheres, installed when
// the server object creates their pools.
#pragma once

#include "server/streaming/stream_hooks.h"

class CObject;
class CCheckpoint;
class CSphere;

const StreamEntityHooks<CObject>* GetObjectStreamHooks();
const StreamEntityHooks<CCheckpoint>* GetCheckpointStreamHooks();
const StreamEntityHooks<CSphere>* GetSphereStreamHooks();

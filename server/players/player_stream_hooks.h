// The player kind of the streamer: how it reads a player and has one send
// its stream messages.
#pragma once

#include "server/streaming/stream_hooks.h"

class CPlayerPool;

// The table, looking players up in pPool.
const StreamPlayerHooks* GetPlayerStreamHooks(CPlayerPool* pPool);

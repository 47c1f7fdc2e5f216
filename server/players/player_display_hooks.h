// The players as the display tables see them: the pool's lookup, a player's
// slot and world test, and the plugins' key-binding events.
#pragma once

#include "server/entities/display_hooks.h"

class CPlayerPool;

// The table with every player operation, finding players in pPool (none
// for null); the pool-change sink is the caller's to set.
DisplayHooks GetPlayerDisplayHooks(CPlayerPool* pPool);

// The players as the display tables see them: the pool's lookup, a player's
// slot and world test, and the plugins' key-binding events.
#pragma once

#include "server/entities/display_hooks.h"

class CPlayerPool;

// The table finds players in the pool last given to SetPlayerDisplayPool
// (none before the pool exists).
const DisplayHooks* GetPlayerDisplayHooks();
void SetPlayerDisplayPool(CPlayerPool* pPool);

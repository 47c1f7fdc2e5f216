// The players as the display tables see them: the pool's lookup, the world
// test, the network's sends and the plugins' events.
#pragma once

#include "server/entities/display_hooks.h"

const DisplayHooks* GetPlayerDisplayHooks();

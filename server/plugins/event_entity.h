// An entity as a plugin event names it.
#pragma once

#include <cstdint>

#include "server/refcounter/ref_counter.h"

// The lock that keeps the entity alive across the plugins' calls and the id
// the plugins are told. The layers that raise events form it from their own
// entities (EventOf beside each entity); a null lock names no entity (no
// killer, no target).
struct EventEntity {
    IRefCounter* pLock = nullptr;
    int32_t nId = 0;
};

// The streamer's table for the entities of one pool other than the
// vehicles', looking them up in the given pool; installed when the server
// object creates its streamer. One filler for every such pool type, each
// instantiated in entity_stream_hooks.cpp.
#pragma once

#include <type_traits>
#include <utility>

#include "server/streaming/stream_hooks.h"

// The entity type a pool holds, as its lookup answers it.
template <class TPool>
using PoolEntity = std::remove_pointer_t<decltype(std::declval<const TPool&>().Get(0))>;

template <class TPool>
StreamEntityHooks<PoolEntity<TPool>> GetEntityStreamHooks(TPool* pPool);

// The streaming workload on ENet, the reference for the transport's speed:
// one process holding both hosts on loopback, one connection, reliable
// messages on one channel (ENet delivers those in order).
#pragma once

#include "bench/transport/stream_result.h"

// False when ENet could not start or connect.
bool EnetStream(int size, double seconds, StreamResult& out);

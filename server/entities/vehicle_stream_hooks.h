// The vehicle kind of the streamer: how it reads a vehicle, has one send its
// stream messages and hands it its syncer.
#pragma once

#include "server/streaming/stream_hooks.h"

class CVehiclePool;

// The table, looking vehicles up in pPool.
StreamVehicleHooks GetVehicleStreamHooks(CVehiclePool* pPool);

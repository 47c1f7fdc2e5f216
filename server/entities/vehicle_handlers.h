// The client messages about vehicles: the syncer's report of flag 0x08 (179)
// and an occupant's channel change (180).
#pragma once

class CNetwork;
class CVehiclePool;

// Registers the handlers, which find the vehicle in the pool, and the
// sender's slot through its streamer.
void RegisterVehicleHandlers(CNetwork& network, CVehiclePool& pool);

// The client's messages about vehicle seats and vehicles nobody sits in:
// the sync of an unoccupied vehicle (151), the entry request and its abort
// (170, 171). The driver's and passenger's sync sit with the other sync
// handlers.
#pragma once

class CNetwork;
class CVehiclePool;

// The unoccupied sync finds its vehicle in the pool.
void RegisterVehicleSeatHandlers(CNetwork& network, CVehiclePool& vehicles);

// The client's messages about its seat in a vehicle: the driver's and the
// passenger's sync (149, 150), the sync of a vehicle nobody sits in (151),
// the entry request and its abort (170, 171).
#pragma once

class CNetwork;

void RegisterVehicleSeatHandlers(CNetwork* pNetwork);

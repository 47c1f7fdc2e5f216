// The handler of a player's pickup collection report.
#pragma once

class CNetwork;

void RegisterPickupHandlers(CNetwork* pNetwork);

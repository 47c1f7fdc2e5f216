// The handlers of the clients' sync messages (on foot 147, aiming 148, driver
// 149, passenger 150) and of the messages that a player relays to its
// viewers (168, 169, 172, the shot report 173). The unoccupied vehicle's
// sync (151) is with the seat handlers.
#pragma once

class CNetwork;
class CPlayerPool;

void RegisterSyncHandlers(CNetwork& network, CPlayerPool& players);

// A player's pickup collection report (177), and the collection it asks for.
#pragma once

class CNetwork;
class CPickup;
class CPickupPool;
class CPlayer;

// The handler finds the pickup by its key in the pool.
void RegisterPickupHandlers(CNetwork& network, CPickupPool& pickups);

// A collection by the player. Answers true when it took place: the pickup
// is streamed in for the player, shown and within reach, and the plugins
// allowed it; an automatic pickup's effect is applied, the plugins are
// told, and a pickup with a respawn time hides until it is up.
bool CollectPickup(CPickup* pickup, CPlayer* player);

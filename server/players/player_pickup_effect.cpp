// What an automatic pickup gives the player who collects it.
#include "server/players/player.h"

// The effects go through the player's setters, which tell the client; until
// those exist no effect can be sent, so none is applied.
void CPlayer::ApplyPickupEffect(const PickupEffect& /*effect*/, int32_t /*quantity*/) {}

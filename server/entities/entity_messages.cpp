/*
 * Passes one entity message on to the network; without a player or a network it is dropped.
 */
#include "server/entities/entity_messages.h"

#include "server/net/network.h"
#include "server/players/player.h"

void SendEntityMessage(CPlayer* player, RakNet::BitStream* bs, int id) {
    if (player != nullptr && g_pNetwork != nullptr) {
        g_pNetwork->SendMessage(player->GetId(), bs, id);
    }
}

#include "server/players/pickup_handlers.h"

#include "server/entities/pickup.h"
#include "server/entities/pickup_effect.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/sender_operations.h"
#include "server/plugins/plugin_manager.h"
#include "transport/bit_stream.h"

namespace {

// The report names the pickup by its key: a key of an earlier pickup in the
// slot, or of this one before a refresh, finds nothing.
CPickup* PickupWithKey(CPickupPool& pickups, uint32_t key) {
    CPickup* pickup = pickups.Get(static_cast<int32_t>(key & kPickupSlotMask));
    return pickup != nullptr && pickup->GetKey() == key ? pickup : nullptr;
}

void HandlePickupAttempt(CPickupPool& pickups, CPlayer& sender, RakNet::BitStream& payload) {
    uint32_t key = 0;
    payload.Read(key);
    WithSenderAnd(sender, PickupWithKey(pickups, key),
                  [](CPlayer* player, CPickup* pickup) { CollectPickup(pickup, player); });
}

}  // namespace

bool CollectPickup(CPickup* pickup, CPlayer* player) {
    if (!pickup->IsCollectableBy(player->GetId(), player->GetPositionCopy())) {
        return false;
    }
    player->Lock();
    CPluginManager* plugins = player->GetPlugins();
    int32_t allowed =
        plugins != nullptr ? plugins->OnPickupPickAttempt(EventOf(pickup), EventOf(player)) : 1;
    if (player->Release() || player->IsMarkedForDeletion() || allowed == 0) {
        return false;
    }
    // A plugin that deleted the pickup in the attempt event took it away
    // before it could be applied.
    if (pickup->IsMarkedForDeletion()) {
        return false;
    }
    if (pickup->IsAutomatic() != 0) {
        player->ApplyPickupEffect(GetPickupEffect(pickup->GetModel()), pickup->GetQuantity());
    }
    if (plugins != nullptr) {
        plugins->OnPickupPicked(EventOf(pickup), EventOf(player));
    }
    pickup->OnCollected();
    return true;
}

void RegisterPickupHandlers(CNetwork& network, CPickupPool& pickups) {
    network.RegisterHandler(ClientMessage::PickupAttempt, pickups, HandlePickupAttempt);
}

#include "server/core/pickup_handlers.h"

#include "server/core/server.h"
#include "server/entities/pickup.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kPickupAttemptId = 177;

// The report names the pickup by its key: a key of an earlier pickup in the
// slot, or of this one before a refresh, finds nothing.
CPickup* PickupWithKey(uint32_t key) {
    CPickupPool* pool = g_pServer != nullptr ? g_pServer->GetPickupPool() : nullptr;
    CPickup* pickup =
        pool != nullptr ? pool->Get(static_cast<int32_t>(key & kPickupSlotMask)) : nullptr;
    return pickup != nullptr && pickup->GetKey() == key ? pickup : nullptr;
}

void HandlePickupAttempt(int slot, int, const unsigned char* payload, unsigned int length) {
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    uint32_t key = 0;
    bs.Read(key);
    CPickup* pickup = PickupWithKey(key);
    CPlayerPool* players = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    CPlayer* player = players != nullptr ? players->Get(slot) : nullptr;
    if (pickup == nullptr || player == nullptr) {
        return;
    }
    player->Lock();
    pickup->Lock();
    pickup->PickUp(player);
    player->Release();
    pickup->Release();
}

}  // namespace

void RegisterPickupHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kPickupAttemptId, HandlePickupAttempt);
}

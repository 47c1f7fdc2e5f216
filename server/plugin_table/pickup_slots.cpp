// Slots 307 to 322 of the plugin function table: create, delete, read and
// change pickups. A free or out-of-range id answers the slot's missing value;
// a pickup marked for deletion is still found, and its own operations then
// ignore what the setters ask.
#include "server/entities/pickup.h"
#include "server/players/player.h"
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/slot_lookup.h"
#include "server/streaming/streamer.h"

namespace {

// Common lookup for the pickup slots, apart from creation and deletion, which work on the pool.
// The pool is asked for again on each call, so no pickup pointer outlives the slot that looked it
// up.
CPickup* FindPickup(int32_t pickupId) {
    return FindInPool(PoolOf(&CServer::GetPickupPool), pickupId);
}

// Runs f on the pickup and answers 1, or answers 0 when there is none.
template <class F>
int32_t WithPickup(int32_t pickupId, F f) {
    CPickup* pPickup = FindPickup(pickupId);
    if (pPickup == nullptr) {
        return 0;
    }
    // f's result is dropped, so a setter that the pickup ignores, as one marked for deletion does,
    // still answers 1.
    f(pPickup);
    return 1;
}

// The pickup's value, or missing when there is none.
template <class F>
int32_t ReadPickup(int32_t pickupId, int32_t missing, F f) {
    CPickup* pPickup = FindPickup(pickupId);
    // f is called only for a found pickup. The cast gives both branches one type, so getters with
    // different return types can share this helper. Each caller picks its own missing value.
    return pPickup != nullptr ? static_cast<int32_t>(f(pPickup)) : missing;
}

int32_t ZORV_CDECL CreatePickup(int32_t model, int32_t world, int32_t quantity, float x, float y,
                                float z, int32_t alpha, int32_t automatic) {
    CPickupPool* pPool = PoolOf(&CServer::GetPickupPool);
    // automatic is reduced to a bool, so 7 counts the same as 1. The other arguments reach New as
    // given, and without a pool the answer is -1.
    return pPool != nullptr ? pPool->New(model, world, quantity, x, y, z, alpha, automatic != 0)
                            : -1;
}

int32_t ZORV_CDECL DeletePickup(int32_t pickupId) {
    CPickupPool* pPool = PoolOf(&CServer::GetPickupPool);
    // The pool deletes by id, so no lookup comes first; the answer is 1 only when the pool exists
    // and its Delete reports success.
    return pPool != nullptr && pPool->Delete(pickupId) ? 1 : 0;
}

int32_t ZORV_CDECL IsPickupStreamedForPlayer(int32_t pickupId, int32_t playerId) {
    CPickup* pPickup = FindPickup(pickupId);
    CPlayer* pPlayer = FindPlayer(playerId);
    // An unknown pickup or player gives the same 0 as a pickup that is not streamed to the player.
    if (pPickup == nullptr || pPlayer == nullptr) {
        return 0;
    }
    bool streamed =
        pPickup->GetStreamer()->Kind<CPickup>().IsStreamed(pPlayer->GetId(), pPickup->GetId());
    return streamed ? 1 : 0;
}

int32_t ZORV_CDECL SetPickupWorld(int32_t pickupId, int32_t world) {
    // Worlds are cut to 16 bits, so 65536 ends up as world 0.
    return WithPickup(pickupId, [&](CPickup* p) { p->SetWorld(static_cast<uint16_t>(world)); });
}

int32_t ZORV_CDECL GetPickupWorld(int32_t pickupId) {
    // -1 marks an absent pickup, since 0 is a world that can be set.
    return ReadPickup(pickupId, -1, [](CPickup* p) { return p->GetWorld(); });
}

int32_t ZORV_CDECL GetPickupAlpha(int32_t pickupId) {
    // An absent pickup reads as 0, the same as a pickup whose alpha was set to 0.
    return ReadPickup(pickupId, 0, [](CPickup* p) { return p->GetAlpha(); });
}

int32_t ZORV_CDECL SetPickupAlpha(int32_t pickupId, int32_t alpha) {
    // Keeps the low 8 bits: 300 becomes 44. Unlike the object slot, there is no fade time.
    return WithPickup(pickupId, [&](CPickup* p) { p->SetAlpha(static_cast<uint8_t>(alpha)); });
}

int32_t ZORV_CDECL IsPickupAutomatic(int32_t pickupId) {
    return ReadPickup(pickupId, 0, [](CPickup* p) { return p->IsAutomatic(); });
}

int32_t ZORV_CDECL SetPickupAutomatic(int32_t pickupId, int32_t on) {
    // Any nonzero value is stored as 1.
    return WithPickup(pickupId, [&](CPickup* p) { p->SetAutomatic(on != 0 ? 1 : 0); });
}

int32_t ZORV_CDECL SetPickupRespawnTime(int32_t pickupId, int32_t ms) {
    // Negative times are raised to 0 before the cast. Cast directly, -500 would wrap to 4294966796
    // ms, a delay of about 49 days; here it becomes 0, while 5000 stays 5000.
    uint32_t time = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    return WithPickup(pickupId, [&](CPickup* p) { p->SetRespawnTime(time); });
}

int32_t ZORV_CDECL GetPickupRespawnTime(int32_t pickupId) {
    // -1 keeps an absent pickup apart from a respawn time of 0, which the setter can store.
    return ReadPickup(pickupId, -1, [](CPickup* p) { return p->GetRespawnTime(); });
}

int32_t ZORV_CDECL RefreshPickup(int32_t pickupId) {
    return WithPickup(pickupId, [](CPickup* p) { p->Refresh(); });
}

int32_t ZORV_CDECL GetPickupPosition(int32_t pickupId, float* x, float* y, float* z) {
    // The three outputs are written only when the pickup is found; on 0 they keep the caller's
    // values.
    return WithPickup(pickupId, [&](CPickup* p) { PutVector(*p->GetPosition(), x, y, z); });
}

int32_t ZORV_CDECL SetPickupPosition(int32_t pickupId, float x, float y, float z) {
    return WithPickup(pickupId, [&](CPickup* p) { p->SetPosition(x, y, z); });
}

int32_t ZORV_CDECL GetPickupModel(int32_t pickupId) {
    return ReadPickup(pickupId, 0, [](CPickup* p) { return p->GetModel(); });
}

int32_t ZORV_CDECL GetPickupQuantity(int32_t pickupId) {
    return ReadPickup(pickupId, 0, [](CPickup* p) { return p->GetQuantity(); });
}

}  // namespace

// Publishes the file-local slots by storing their addresses in the matching fields. Only the
// pickup fields are written, so it can run before or after the other fill functions. pTable is
// used without a check and must point to a table.
void FillPickupPluginSlots(PluginFunctionTable* pTable) {
    pTable->CreatePickup = CreatePickup;
    pTable->DeletePickup = DeletePickup;
    pTable->IsPickupStreamedForPlayer = IsPickupStreamedForPlayer;
    pTable->SetPickupWorld = SetPickupWorld;
    pTable->GetPickupWorld = GetPickupWorld;
    pTable->GetPickupAlpha = GetPickupAlpha;
    pTable->SetPickupAlpha = SetPickupAlpha;
    pTable->IsPickupAutomatic = IsPickupAutomatic;
    pTable->SetPickupAutomatic = SetPickupAutomatic;
    pTable->SetPickupRespawnTime = SetPickupRespawnTime;
    pTable->GetPickupRespawnTime = GetPickupRespawnTime;
    pTable->RefreshPickup = RefreshPickup;
    pTable->GetPickupPosition = GetPickupPosition;
    pTable->SetPickupPosition = SetPickupPosition;
    pTable->GetPickupModel = GetPickupModel;
    pTable->GetPickupQuantity = GetPickupQuantity;
}

/*
 * Takes the client's reports about world entities and forwards each to the entity concerned, which
 * decides what follows. A handler decodes an id from the payload, finds the sender by slot and the
 * entity by id, and drops the report if either is absent. Object reports go through
 * WithSenderAndObject, which holds both sides during the call; checkpoints and spheres share
 * HandlePlaceEvent, which differs between them only in the pool it is given.
 */
#include "server/core/entity_handlers.h"

#include <cstdint>

#include "server/core/server.h"
#include "server/entities/checkpoint.h"
#include "server/entities/object.h"
#include "server/entities/sphere.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kObjectShotId = 181;
constexpr int kObjectTouchId = 182;
constexpr int kCheckpointEventId = 186;
constexpr int kSphereEventId = 187;

// Null covers a server that does not exist, a missing pool and an empty slot alike.
CPlayer* FindSender(int slot) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    return pool != nullptr ? pool->Get(slot) : nullptr;
}

// The return type is taken from the pool's own Get, so one template serves object, checkpoint and
// sphere pools. A pool class needs a Get that takes an id and answers a pointer, null for an id it
// does not hold.
template <class TPool>
auto FindIn(TPool* pool, uint16_t id) -> decltype(pool->Get(0)) {
    return pool != nullptr ? pool->Get(id) : nullptr;
}

CObject* FindObject(uint16_t id) {
    // The conditional expression has the pool's pointer type even when it yields null, which lets
    // the compiler deduce TPool; a bare nullptr argument would not.
    return FindIn(g_pServer != nullptr ? g_pServer->GetObjectPool() : nullptr, id);
}

// The player and the object are held across the report, whose event may
// delete either; the player is let go first.
template <class F>
void WithSenderAndObject(int slot, uint16_t objectId, F report) {
    CPlayer* player = FindSender(slot);
    CObject* object = FindObject(objectId);
    // Both are looked up and tested before either is locked, so this early return leaves no hold
    // behind.
    if (player == nullptr || object == nullptr) {
        return;
    }
    player->Lock();
    object->Lock();
    report(player, object);
    player->Release();
    object->Release();
}

void HandleObjectShot(int slot, int /*id*/, const unsigned char* payload, unsigned int length) {
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    uint16_t objectId = 0;
    uint8_t weapon = 0;
    bs.Read(objectId);
    bs.Read(weapon);
    // The weapon is captured by value, and the lambda runs before WithSenderAndObject returns, so
    // nothing outlives the payload.
    WithSenderAndObject(slot, objectId, [weapon](CPlayer* player, CObject* object) {
        object->OnShot(player, weapon);
    });
}

void HandleObjectTouch(int slot, int /*id*/, const unsigned char* payload, unsigned int length) {
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    uint16_t objectId = 0;
    bs.Read(objectId);
    WithSenderAndObject(slot, objectId,
                        [](CPlayer* player, CObject* object) { object->OnTouched(player); });
}

// 186 and 187: u16 id, then one bit, set for entering.
template <class TPool>
void HandlePlaceEvent(TPool* pool, int slot, const unsigned char* payload, unsigned int length) {
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    uint16_t placeId = 0;
    bs.Read(placeId);
    // The flag is the single bit right after the 16-bit id, so it must be read after it: set means
    // entered, clear means left.
    bool entered = bs.ReadBit();
    CPlayer* player = FindSender(slot);
    auto* place = FindIn(pool, placeId);
    if (player != nullptr && place != nullptr) {
        // The client's claim is passed on as an argument; the place itself decides what to do with
        // it.
        place->CheckEnterExit(player, entered);
    }
}

void HandleCheckpointEvent(int slot, int /*id*/, const unsigned char* payload,
                           unsigned int length) {
    HandlePlaceEvent(g_pServer != nullptr ? g_pServer->GetCheckpointPool() : nullptr, slot, payload,
                     length);
}

void HandleSphereEvent(int slot, int /*id*/, const unsigned char* payload, unsigned int length) {
    HandlePlaceEvent(g_pServer != nullptr ? g_pServer->GetSpherePool() : nullptr, slot, payload,
                     length);
}

}  // namespace

void RegisterEntityHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kObjectShotId, HandleObjectShot);
    pNetwork->RegisterHandler(kObjectTouchId, HandleObjectTouch);
    pNetwork->RegisterHandler(kCheckpointEventId, HandleCheckpointEvent);
    pNetwork->RegisterHandler(kSphereEventId, HandleSphereEvent);
}

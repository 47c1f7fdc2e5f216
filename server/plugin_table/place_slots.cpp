// Slots 350 to 373 of the plugin function table: create, delete, read and
// change checkpoints and spheres, the two kinds of marked places, through
// one set of helpers over the kind's pool. A free or out-of-range id answers
// the slot's missing value.
#include "server/entities/checkpoint.h"
#include "server/entities/sphere.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/slot_lookup.h"
#include "server/plugin_table/table_context.h"
#include "server/streaming/streamer.h"

namespace {

// The checkpoint slots get their pool here and the sphere slots get theirs from Spheres. The
// pool's type then selects the right version of each template below. The result can be null, which
// is why the create slots and Delete test it.
CCheckpointPool* Checkpoints() {
    return PoolOf(&CServer::GetCheckpointPool);
}

CSpherePool* Spheres() {
    return PoolOf(&CServer::GetSpherePool);
}

// Finds the player by id for the ownership and streaming slots. It works on the player pool
// directly, in the same way that Find does for places.
CPlayer* FindPlayer(int32_t playerId) {
    return FindInPool(PoolOf(&CServer::GetPlayerPool), playerId);
}

// A place created for a player id that names no player (-1 included) is
// shown to every player.
uint32_t OwnerKeyOf(int32_t playerId) {
    // A place is created with the player's key, not the id. A mistyped player id is therefore not
    // an error: it yields NO_OWNER_KEY, just as -1 does, and the place becomes visible to
    // everyone.
    CPlayer* pPlayer = FindPlayer(playerId);
    return pPlayer != nullptr ? pPlayer->GetKey() : NO_OWNER_KEY;
}

// The return type is deduced from the pool, so one helper serves both kinds of place. Callers
// receive it with auto*, and a new kind needs only a pool that the same lookup accepts.
template <class TPool>
auto Find(TPool* pPool, int32_t id) {
    return FindInPool(pPool, id);
}

// Runs f on the place and answers 1, or answers 0 when there is none.
template <class TPool, class F>
int32_t With(TPool* pPool, int32_t id, F f) {
    // The lambdas passed as f take auto* because the place's type is known only once TPool is. The
    // 1 says the place was found and f was run; nothing that f's call returns is reported.
    return ActOn(Find(pPool, id), f);
}

template <class TPool>
int32_t Delete(TPool* pPool, int32_t id) {
    // The pool test comes first, so Delete is never called through a null pool; the pool's own
    // result then becomes 1 or 0.
    return pPool != nullptr && pPool->Delete(id) ? 1 : 0;
}

// The streamer's kind of the place is the one of its type.
template <class TPlace>
bool IsStreamedFor(CPlayer* pPlayer, TPlace* pPlace) {
    // The template keyword is required because pPlace's type depends on TPlace; without it the <
    // after Kind would be parsed as a comparison. The player's id goes first, then the place's.
    return pPlace->GetStreamer()->template Kind<TPlace>().IsStreamed(pPlayer->GetId(),
                                                                     pPlace->GetId());
}

template <class TPool>
int32_t IsStreamed(TPool* pPool, int32_t id, int32_t playerId) {
    auto* pPlace = Find(pPool, id);
    CPlayer* pPlayer = FindPlayer(playerId);
    // Both pointers are checked here because IsStreamedFor uses them without testing. A 0 can thus
    // mean an unknown place, an unknown player or a place not streamed to that player.
    if (pPlace == nullptr || pPlayer == nullptr) {
        return 0;
    }
    // Passing pPlace lets the compiler deduce the place's type, which this function knows only as
    // auto.
    return IsStreamedFor(pPlayer, pPlace) ? 1 : 0;
}

template <class TPool>
int32_t SetWorld(TPool* pPool, int32_t id, int32_t world) {
    // Worlds are cut to 16 bits: 65538 becomes 2 and -1 becomes 65535.
    return With(pPool, id, [&](auto* p) { p->SetWorld(static_cast<uint16_t>(world)); });
}

template <class TPool>
int32_t GetWorld(TPool* pPool, int32_t id) {
    auto* pPlace = Find(pPool, id);
    // -1 marks an absent place, because 0 is a world that SetWorld can store.
    return pPlace != nullptr ? pPlace->GetWorld() : -1;
}

template <class TPool>
int32_t SetColour(TPool* pPool, int32_t id, int32_t r, int32_t g, int32_t b, int32_t a) {
    // The colour is replaced as a whole, so a caller who wants to change one channel must pass the
    // others too. Each channel keeps its low 8 bits: 255 stays 255, 256 becomes 0 and -1 becomes
    // 255.
    PlaceColour colour;
    colour.r = static_cast<uint8_t>(r);
    colour.g = static_cast<uint8_t>(g);
    colour.b = static_cast<uint8_t>(b);
    colour.a = static_cast<uint8_t>(a);
    return With(pPool, id, [&](auto* p) { p->SetColour(colour); });
}

template <class TPool>
int32_t GetColour(TPool* pPool, int32_t id, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    // Each channel goes to its own pointer through Put. If the place is not found nothing is
    // written, and the 0 answer is the caller's only sign of that.
    return With(pPool, id, [&](auto* p) {
        const PlaceColour& colour = p->GetColour();
        Put(r, colour.r);
        Put(g, colour.g);
        Put(b, colour.b);
        Put(a, colour.a);
    });
}

template <class TPool>
int32_t SetPosition(TPool* pPool, int32_t id, float x, float y, float z) {
    return With(pPool, id, [&](auto* p) { p->SetPosition(x, y, z); });
}

template <class TPool>
int32_t GetPosition(TPool* pPool, int32_t id, float* x, float* y, float* z) {
    // x, y and z are written only for a place that was found.
    return With(pPool, id, [&](auto* p) { PutVector(*p->GetPosition(), x, y, z); });
}

template <class TPool>
int32_t SetRadius(TPool* pPool, int32_t id, float radius) {
    return With(pPool, id, [&](auto* p) { p->SetRadius(radius); });
}

template <class TPool>
float GetRadius(TPool* pPool, int32_t id) {
    auto* pPlace = Find(pPool, id);
    // The radius is a float, so this cannot go through With, whose int32_t answer only tells
    // whether the place was found. An absent place reads as 0.0f.
    return pPlace != nullptr ? pPlace->GetRadius() : 0.0f;
}

// -1 also for a place whose owner has left.
template <class TPool>
int32_t GetOwner(TPool* pPool, int32_t id) {
    auto* pPlace = Find(pPool, id);
    // The owner is answered as a player id, although the place was created with a key, so a plugin
    // can pass the result to other player slots once it has ruled out -1.
    return pPlace != nullptr ? pPlace->GetOwnerId() : -1;
}

int32_t ZORV_CDECL CreateCheckpoint(int32_t playerId, int32_t world, float x, float y, float z,
                                    int32_t r, int32_t g, int32_t b, int32_t a, float radius) {
    CCheckpointPool* pPool = Checkpoints();
    // The owner is looked up only when there is a pool. Unlike SetColour, this hands the colour
    // channels to New as full int32_t values.
    return pPool != nullptr ? pPool->New(OwnerKeyOf(playerId), world, x, y, z, r, g, b, a, radius)
                            : -1;
}

int32_t ZORV_CDECL DeleteCheckpoint(int32_t id) {
    return Delete(Checkpoints(), id);
}

int32_t ZORV_CDECL IsCheckpointStreamedForPlayer(int32_t id, int32_t playerId) {
    // The checkpoint slots from here on only choose the pool and forward. The rules for ids,
    // narrowing and absent places sit in the templates, so a change there affects spheres as well.
    return IsStreamed(Checkpoints(), id, playerId);
}

int32_t ZORV_CDECL SetCheckpointWorld(int32_t id, int32_t world) {
    return SetWorld(Checkpoints(), id, world);
}

int32_t ZORV_CDECL GetCheckpointWorld(int32_t id) {
    return GetWorld(Checkpoints(), id);
}

int32_t ZORV_CDECL SetCheckpointColour(int32_t id, int32_t r, int32_t g, int32_t b, int32_t a) {
    return SetColour(Checkpoints(), id, r, g, b, a);
}

int32_t ZORV_CDECL GetCheckpointColour(int32_t id, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    return GetColour(Checkpoints(), id, r, g, b, a);
}

int32_t ZORV_CDECL SetCheckpointPosition(int32_t id, float x, float y, float z) {
    return SetPosition(Checkpoints(), id, x, y, z);
}

int32_t ZORV_CDECL GetCheckpointPosition(int32_t id, float* x, float* y, float* z) {
    return GetPosition(Checkpoints(), id, x, y, z);
}

int32_t ZORV_CDECL SetCheckpointRadius(int32_t id, float radius) {
    return SetRadius(Checkpoints(), id, radius);
}

float ZORV_CDECL GetCheckpointRadius(int32_t id) {
    return GetRadius(Checkpoints(), id);
}

int32_t ZORV_CDECL GetCheckpointOwner(int32_t id) {
    return GetOwner(Checkpoints(), id);
}

int32_t ZORV_CDECL CreateSphere(int32_t playerId, int32_t world, float x, float y, float z,
                                int32_t r, int32_t g, int32_t b, float radius) {
    // Same path as CreateCheckpoint, but spheres take no alpha, so New gets three colour channels.
    CSpherePool* pPool = Spheres();
    return pPool != nullptr ? pPool->New(OwnerKeyOf(playerId), world, x, y, z, r, g, b, radius)
                            : -1;
}

int32_t ZORV_CDECL DeleteSphere(int32_t id) {
    return Delete(Spheres(), id);
}

int32_t ZORV_CDECL IsSphereStreamedForPlayer(int32_t id, int32_t playerId) {
    return IsStreamed(Spheres(), id, playerId);
}

int32_t ZORV_CDECL SetSphereWorld(int32_t id, int32_t world) {
    return SetWorld(Spheres(), id, world);
}

int32_t ZORV_CDECL GetSphereWorld(int32_t id) {
    return GetWorld(Spheres(), id);
}

int32_t ZORV_CDECL SetSphereColour(int32_t id, int32_t r, int32_t g, int32_t b) {
    // The sphere slot has no alpha parameter, but the shared SetColour fills all four channels, so
    // 0 is passed for the fourth.
    return SetColour(Spheres(), id, r, g, b, 0);
}

int32_t ZORV_CDECL GetSphereColour(int32_t id, uint8_t* r, uint8_t* g, uint8_t* b) {
    // The plugin has nowhere to receive alpha, so a null pointer is passed for it. GetColour still
    // calls Put for that channel, which makes this slot depend on how Put treats a null target.
    return GetColour(Spheres(), id, r, g, b, nullptr);
}

int32_t ZORV_CDECL SetSpherePosition(int32_t id, float x, float y, float z) {
    return SetPosition(Spheres(), id, x, y, z);
}

int32_t ZORV_CDECL GetSpherePosition(int32_t id, float* x, float* y, float* z) {
    return GetPosition(Spheres(), id, x, y, z);
}

int32_t ZORV_CDECL SetSphereRadius(int32_t id, float radius) {
    return SetRadius(Spheres(), id, radius);
}

float ZORV_CDECL GetSphereRadius(int32_t id) {
    // 0.0f is also the answer for an id without a sphere, so it does not prove that one exists.
    return GetRadius(Spheres(), id);
}

int32_t ZORV_CDECL GetSphereOwner(int32_t id) {
    return GetOwner(Spheres(), id);
}

}  // namespace

// Connects both families to the table; the slots have internal linkage and are reached through
// these pointers. Many checkpoint and sphere slots share a signature, so assigning one to the
// other's field would compile and act on the wrong pool. pTable must not be null.
void FillPlacePluginSlots(PluginFunctionTable* pTable) {
    pTable->CreateCheckpoint = CreateCheckpoint;
    pTable->DeleteCheckpoint = DeleteCheckpoint;
    pTable->IsCheckpointStreamedForPlayer = IsCheckpointStreamedForPlayer;
    pTable->SetCheckpointWorld = SetCheckpointWorld;
    pTable->GetCheckpointWorld = GetCheckpointWorld;
    pTable->SetCheckpointColour = SetCheckpointColour;
    pTable->GetCheckpointColour = GetCheckpointColour;
    pTable->SetCheckpointPosition = SetCheckpointPosition;
    pTable->GetCheckpointPosition = GetCheckpointPosition;
    pTable->SetCheckpointRadius = SetCheckpointRadius;
    pTable->GetCheckpointRadius = GetCheckpointRadius;
    pTable->GetCheckpointOwner = GetCheckpointOwner;
    pTable->CreateSphere = CreateSphere;
    pTable->DeleteSphere = DeleteSphere;
    pTable->IsSphereStreamedForPlayer = IsSphereStreamedForPlayer;
    pTable->SetSphereWorld = SetSphereWorld;
    pTable->GetSphereWorld = GetSphereWorld;
    pTable->SetSphereColour = SetSphereColour;
    pTable->GetSphereColour = GetSphereColour;
    pTable->SetSpherePosition = SetSpherePosition;
    pTable->GetSpherePosition = GetSpherePosition;
    pTable->SetSphereRadius = SetSphereRadius;
    pTable->GetSphereRadius = GetSphereRadius;
    pTable->GetSphereOwner = GetSphereOwner;
}

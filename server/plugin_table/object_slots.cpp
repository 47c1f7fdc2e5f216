// Slots 323 to 344 of the plugin function table: create, delete, read and
// change objects. A free or out-of-range id answers the slot's missing
// value; an object marked for deletion is still found, and its own
// operations then ignore what the setters ask.
#include "server/entities/object.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/slot_lookup.h"
#include "server/plugin_table/table_context.h"
#include "server/streaming/streamer.h"

namespace {

// Turns a plugin's id into an object pointer by asking for the server's object pool on each call,
// so no pointer is kept between slots. Each slot here that takes an object id comes through this
// lookup, directly or by way of WithObject, except DeleteObject, which hands the id to the pool
// itself.
CObject* FindObject(int32_t objectId) {
    return FindInPool(PoolOf(&CServer::GetObjectPool), objectId);
}

// Runs f on the object and answers 1, or answers 0 when there is none.
template <class F>
int32_t WithObject(int32_t objectId, F f) {
    // The 1 means that the object was found and f was run, not that the change took effect: an
    // object marked for deletion still gives 1 while ignoring a setter. f has finished by the time
    // this returns, so the lambdas below can capture the slot's parameters by reference.
    return ActOn(FindObject(objectId), f);
}

int32_t ZORV_CDECL CreateObject(int32_t model, int32_t world, float x, float y, float z,
                                int32_t alpha) {
    CObjectPool* pPool = PoolOf(&CServer::GetObjectPool);
    // Without a pool the answer is -1; otherwise New's own answer goes back unchanged. world and
    // alpha are passed on as full int32_t values, without the narrowing that SetObjectWorld and
    // SetObjectAlpha apply.
    return pPool != nullptr ? pPool->New(model, world, x, y, z, alpha) : -1;
}

int32_t ZORV_CDECL DeleteObject(int32_t objectId) {
    CObjectPool* pPool = PoolOf(&CServer::GetObjectPool);
    // && binds tighter than ?:, so the whole test picks 1 or 0, and Delete is not reached without
    // a pool.
    return pPool != nullptr && pPool->Delete(objectId) ? 1 : 0;
}

int32_t ZORV_CDECL IsObjectStreamedForPlayer(int32_t objectId, int32_t playerId) {
    CObject* pObject = FindObject(objectId);
    CPlayer* pPlayer = FindInPool(PoolOf(&CServer::GetPlayerPool), playerId);
    // Both ids must resolve before either pointer is used. The 0 given here is the same as the
    // answer for an object that is not streamed to the player, so a caller cannot tell the cases
    // apart.
    if (pObject == nullptr || pPlayer == nullptr) {
        return 0;
    }
    // The streamer is asked by kind, here CObject, and by ids rather than pointers: the player's
    // id first, then the object's.
    bool streamed =
        pObject->GetStreamer()->Kind<CObject>().IsStreamed(pPlayer->GetId(), pObject->GetId());
    return streamed ? 1 : 0;
}

int32_t ZORV_CDECL GetObjectModel(int32_t objectId) {
    CObject* pObject = FindObject(objectId);
    return pObject != nullptr ? pObject->GetModel() : 0;
}

int32_t ZORV_CDECL SetObjectWorld(int32_t objectId, int32_t world) {
    // Only the low 16 bits of world are kept: 65537 becomes 1 and -1 becomes 65535.
    return WithObject(objectId, [&](CObject* o) { o->SetWorld(static_cast<uint16_t>(world)); });
}

int32_t ZORV_CDECL GetObjectWorld(int32_t objectId) {
    CObject* pObject = FindObject(objectId);
    // No object gives -1 rather than 0, because 0 is a world that SetObjectWorld can set.
    return pObject != nullptr ? pObject->GetWorld() : -1;
}

int32_t ZORV_CDECL SetObjectAlpha(int32_t objectId, int32_t alpha, int32_t fadeTimeMs) {
    // alpha keeps its low 8 bits, so 255 stays 255 but 256 becomes 0. The fade time is passed on
    // unchanged.
    return WithObject(objectId,
                      [&](CObject* o) { o->SetAlpha(static_cast<uint8_t>(alpha), fadeTimeMs); });
}

int32_t ZORV_CDECL GetObjectAlpha(int32_t objectId) {
    CObject* pObject = FindObject(objectId);
    return pObject != nullptr ? pObject->GetAlpha() : 0;
}

int32_t ZORV_CDECL MoveObjectTo(int32_t objectId, float x, float y, float z, int32_t durationMs) {
    return WithObject(objectId, [&](CObject* o) { o->MoveTo(x, y, z, durationMs); });
}

int32_t ZORV_CDECL MoveObjectBy(int32_t objectId, float dx, float dy, float dz,
                                int32_t durationMs) {
    return WithObject(objectId, [&](CObject* o) { o->MoveBy(dx, dy, dz, durationMs); });
}

int32_t ZORV_CDECL SetObjectPosition(int32_t objectId, float x, float y, float z) {
    return WithObject(objectId, [&](CObject* o) { o->SetPosition(x, y, z); });
}

int32_t ZORV_CDECL GetObjectPosition(int32_t objectId, float* x, float* y, float* z) {
    // When the id finds no object the lambda does not run, so x, y and z are left untouched and
    // the caller must check for 0 before using them.
    return WithObject(objectId, [&](CObject* o) { PutVector(*o->GetPosition(), x, y, z); });
}

int32_t ZORV_CDECL RotateObjectTo(int32_t objectId, float x, float y, float z, float w,
                                  int32_t durationMs) {
    return WithObject(objectId, [&](CObject* o) { o->RotateTo(x, y, z, w, durationMs); });
}

int32_t ZORV_CDECL RotateObjectToEuler(int32_t objectId, float x, float y, float z,
                                       int32_t durationMs) {
    return WithObject(objectId, [&](CObject* o) { o->RotateToEuler(x, y, z, durationMs); });
}

int32_t ZORV_CDECL RotateObjectBy(int32_t objectId, float x, float y, float z, float w,
                                  int32_t durationMs) {
    return WithObject(objectId, [&](CObject* o) { o->RotateBy(x, y, z, w, durationMs); });
}

int32_t ZORV_CDECL RotateObjectByEuler(int32_t objectId, float x, float y, float z,
                                       int32_t durationMs) {
    return WithObject(objectId, [&](CObject* o) { o->RotateByEuler(x, y, z, durationMs); });
}

int32_t ZORV_CDECL GetObjectRotation(int32_t objectId, float* x, float* y, float* z, float* w) {
    return WithObject(objectId, [&](CObject* o) { PutQuaternion(*o->GetRotation(), x, y, z, w); });
}

int32_t ZORV_CDECL GetObjectRotationEuler(int32_t objectId, float* x, float* y, float* z) {
    return WithObject(objectId, [&](CObject* o) {
        // GetRotationEuler fills a whole CVector, while the plugin passes three separate floats,
        // so the angles go through a local first.
        CVector angles;
        o->GetRotationEuler(&angles);
        PutVector(angles, x, y, z);
    });
}

// Changes one report flag and keeps the others by reading the current flags and writing them back
// whole. It is a helper behind the shot and touch setters, not a table entry, so it has no
// ZORV_CDECL.
int32_t SetReportBit(int32_t objectId, uint8_t bit, int32_t on) {
    return WithObject(objectId, [&](CObject* o) {
        uint8_t flags = o->GetReportFlags();
        // With flags 1 and bit 2, switching on gives 3; switching off from 3 gives 3 & ~2, which
        // is 1. Any nonzero on counts as on.
        o->SetReportFlags(on != 0 ? flags | bit : flags & ~bit);
    });
}

int32_t HasReportBit(int32_t objectId, uint8_t bit) {
    CObject* pObject = FindObject(objectId);
    // The null test comes first, so the flags are read only from a found object. The masked value
    // is turned into 1 or 0, whatever the bit's position.
    return pObject != nullptr && (pObject->GetReportFlags() & bit) != 0 ? 1 : 0;
}

int32_t ZORV_CDECL SetObjectShotReport(int32_t objectId, int32_t on) {
    return SetReportBit(objectId, OBJECT_REPORT_SHOTS, on);
}

int32_t ZORV_CDECL IsObjectShotReport(int32_t objectId) {
    return HasReportBit(objectId, OBJECT_REPORT_SHOTS);
}

int32_t ZORV_CDECL SetObjectTouchReport(int32_t objectId, int32_t on) {
    return SetReportBit(objectId, OBJECT_REPORT_TOUCHES, on);
}

int32_t ZORV_CDECL IsObjectTouchReport(int32_t objectId) {
    return HasReportBit(objectId, OBJECT_REPORT_TOUCHES);
}

}  // namespace

// The slots above have internal linkage, so storing their addresses here is how they become
// callable from outside. Assignment is by field name, so the order of these lines has no effect;
// pTable must not be null.
void FillObjectPluginSlots(PluginFunctionTable* pTable) {
    pTable->CreateObject = CreateObject;
    pTable->DeleteObject = DeleteObject;
    pTable->IsObjectStreamedForPlayer = IsObjectStreamedForPlayer;
    pTable->GetObjectModel = GetObjectModel;
    pTable->SetObjectWorld = SetObjectWorld;
    pTable->GetObjectWorld = GetObjectWorld;
    pTable->SetObjectAlpha = SetObjectAlpha;
    pTable->GetObjectAlpha = GetObjectAlpha;
    pTable->MoveObjectTo = MoveObjectTo;
    pTable->MoveObjectBy = MoveObjectBy;
    pTable->SetObjectPosition = SetObjectPosition;
    pTable->GetObjectPosition = GetObjectPosition;
    pTable->RotateObjectTo = RotateObjectTo;
    pTable->RotateObjectToEuler = RotateObjectToEuler;
    pTable->RotateObjectBy = RotateObjectBy;
    pTable->RotateObjectByEuler = RotateObjectByEuler;
    pTable->GetObjectRotation = GetObjectRotation;
    pTable->GetObjectRotationEuler = GetObjectRotationEuler;
    pTable->SetObjectShotReport = SetObjectShotReport;
    pTable->IsObjectShotReport = IsObjectShotReport;
    pTable->SetObjectTouchReport = SetObjectTouchReport;
    pTable->IsObjectTouchReport = IsObjectTouchReport;
}

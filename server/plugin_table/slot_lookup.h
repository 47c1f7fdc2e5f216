// Lookups shared by the slots of the function table. A slot can be reached
// before the server object exists (from a plugin's entry point) and after a
// pool is gone (from the events that the server's destruction raises), so
// every slot finds its entity through these, which answer null then instead
// of reaching through a null pointer; the slot then answers its missing value.
#pragma once

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"
#include "server/core/server.h"
#include "server/plugin_table/table_context.h"

// The entity with the id in the pool, or null when the pool does not exist.
template <class TPool>
auto FindInPool(TPool* pPool, int32_t nId) -> decltype(pPool->Get(nId)) {
    return pPool != nullptr ? pPool->Get(nId) : nullptr;
}

// The pool reached through the server object, or null while there is none:
// FindInPool(PoolOf(&CServer::GetVehiclePool), id).
template <class TPool>
TPool* PoolOf(TPool* (CServer::*pGetter)() const) {
    CServer* server = TableServer();
    return server != nullptr ? (server->*pGetter)() : nullptr;
}

// Runs fn on the entity and answers 1, or answers 0 when there is none.
template <class TEntity, class Fn>
int32_t ActOn(TEntity* pEntity, Fn&& fn) {
    if (pEntity == nullptr) {
        return 0;
    }
    fn(pEntity);
    return 1;
}

// A getter's out-parameter: written unless the plugin passed null for it.
template <class T>
void Put(T* pOut, T value) {
    if (pOut != nullptr) {
        *pOut = value;
    }
}

// A vector as three out-parameters, a rotation as four, each written
// unless the plugin passed null for it.
inline void PutVector(const CVector& value, float* x, float* y, float* z) {
    Put(x, value.x);
    Put(y, value.y);
    Put(z, value.z);
}

inline void PutQuaternion(const CQuaternion& value, float* x, float* y, float* z, float* w) {
    Put(x, value.x);
    Put(y, value.y);
    Put(z, value.z);
    Put(w, value.w);
}

/*
 * Keeps one process-wide handler and forwards entity creations and deletions to it synchronously.
 */
#include "server/refcounter/entity_pool.h"

namespace {

EntityPoolChangeFn g_pfnEntityPoolChange = nullptr;

}  // namespace

void SetEntityPoolChangeHandler(EntityPoolChangeFn pfnHandler) {
    // Replaces any earlier handler; null silences the event.
    g_pfnEntityPoolChange = pfnHandler;
}

void RaiseEntityPoolChange(int32_t nKind, int32_t nId, int32_t bDeleted) {
    if (nKind != 0 && g_pfnEntityPoolChange != nullptr) {
        g_pfnEntityPoolChange(nKind, nId, bDeleted);
    }
}

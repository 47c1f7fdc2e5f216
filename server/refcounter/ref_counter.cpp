#include "server/refcounter/ref_counter.h"

#include <cassert>

#include "base/print.h"

bool IRefCounter::Release() {
    if (m_nLockCounter <= 0) {
        // A release without its lock is a programming error. Debug builds stop
        // on it; a running server logs it and keeps the count, so a slip in one
        // caller cannot destroy an entity that others still hold.
        assert(m_nLockCounter > 0);
        Print("Entity released without a lock (lock count %d).", m_nLockCounter);
        return false;
    }
    m_nLockCounter--;
    if (m_nLockCounter == 0 && m_bMarkedForDeletion && !m_bDeleted) {
        m_bDeleted = 1;
        delete this;
        return true;
    }
    return false;
}

bool IRefCounter::MarkForDeletion() {
    m_bMarkedForDeletion = 1;
    if (m_nLockCounter == 0 && !m_bDeleted) {
        m_bDeleted = 1;
        delete this;
        return true;
    }
    return false;
}

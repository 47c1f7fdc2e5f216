/*
 * Bounds-checks access to the per-slot join arrays, so a bad slot reads as zero and a write to it
 * is dropped.
 */
#include "server/core/join_table.h"

uint8_t CJoinTable::GetState(int slot, int limit) const {
    if (!IsSlot(slot) || slot >= limit) {
        return JOIN_STATE_NONE;
    }
    return m_aState[slot];
}

void CJoinTable::SetState(int slot, uint8_t state, int limit) {
    if (!IsSlot(slot) || slot >= limit || state > JOIN_STATE_JOINED) {
        return;
    }
    m_aState[slot] = state;
}

uint32_t CJoinTable::GetDeadline(int slot) const {
    return IsSlot(slot) ? m_aDeadline[slot] : 0;
}

void CJoinTable::SetDeadline(int slot, uint32_t deadline) {
    if (IsSlot(slot)) {
        m_aDeadline[slot] = deadline;
    }
}

// Takes no limit, so a slot can still be cleared when it lies above the current maximum.
void CJoinTable::Clear(int slot) {
    if (IsSlot(slot)) {
        m_aState[slot] = JOIN_STATE_NONE;
        m_aDeadline[slot] = 0;
    }
}

// With deadline 0xFFFFFFF0 and tick 5 the difference is 21, so overdue; at the deadline itself it
// is 0, not yet.
bool CJoinTable::IsOverdue(int slot, uint32_t tick) const {
    // Past the deadline by the signed difference, so the sweep survives the
    // tick's wrap.
    return IsSlot(slot) && m_aState[slot] == JOIN_STATE_CONNECTED &&
           static_cast<int32_t>(tick - m_aDeadline[slot]) > 0;
}

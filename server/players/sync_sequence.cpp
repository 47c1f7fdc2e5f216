/*
 * Numbers the server's changes and compares each kind's latest with the highest number the client
 * acknowledged.
 */
#include "server/players/sync_sequence.h"

void CSyncSequence::Acknowledge(uint32_t sequence) {
    if (sequence > m_nAcked) {
        m_nAcked = sequence;
    }
}

uint32_t CSyncSequence::Next(uint32_t kind, uint32_t now) {
    if (kind >= kSequenceKindCount) {
        return 0;
    }
    m_anSetTick[kind] = now;
    m_anSetSequence[kind] = m_nNext;
    m_nNext++;
    return m_anSetSequence[kind];
}

// An unacknowledged change made at tick 1000 holds reports back up to tick 4000; at 4001 they are
// judged.
bool CSyncSequence::IsInStep(uint32_t kind, uint32_t now) const {
    if (kind >= kSequenceKindCount) {
        return true;
    }
    // The unsigned difference keeps the grace period right across a wrap.
    return now - m_anSetTick[kind] > kSequenceGraceMs || m_nAcked >= m_anSetSequence[kind];
}

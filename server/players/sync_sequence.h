// Which of the server's own changes a client has seen. Every message by
// which the server sets a player's health, armour or weapons carries the
// next sequence number, and every sync message from the client carries the
// highest one it received. The checks of reported health, armour and
// weapons only judge a report once the client has seen the server's last
// change of that kind, or once that change is more than 3000 ms old.
#pragma once

#include <cstdint>

enum SequenceKind : uint32_t {
    SEQUENCE_HEALTH = 0,
    SEQUENCE_ARMOUR = 1,
    SEQUENCE_WEAPONS = 2,
};

constexpr uint32_t kSequenceKindCount = 3;
// How long a change may stay unacknowledged before reports are judged anyway.
constexpr uint32_t kSequenceGraceMs = 3000;

class CSyncSequence {
public:
    // Keeps the highest number acknowledged (compared unsigned).
    void Acknowledge(uint32_t sequence);
    // Records a server change of this kind at now and answers the number the
    // change's message carries; 0 and nothing recorded for an unknown kind.
    uint32_t Next(uint32_t kind, uint32_t now);
    // True when reports of this kind can be judged: an unknown kind, more
    // than the grace period since the last change, or the change seen.
    bool IsInStep(uint32_t kind, uint32_t now) const;

    uint32_t GetAcknowledged() const { return m_nAcked; }

private:
    uint32_t m_nNext = 1;
    uint32_t m_nAcked = 0;
    uint32_t m_anSetSequence[kSequenceKindCount] = {};
    uint32_t m_anSetTick[kSequenceKindCount] = {};
};

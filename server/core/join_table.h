// The join bookkeeping of the connection slots: per slot its join state and
// the deadline of its join request, and when the last sweep for overdue
// requests ran.
#pragma once

#include <cstdint>

#include "server/players/player_pool.h"

// Join states of a connection slot.
constexpr uint8_t JOIN_STATE_NONE = 0;
constexpr uint8_t JOIN_STATE_CONNECTED = 1;  // join request awaited until the deadline
constexpr uint8_t JOIN_STATE_JOINED = 2;

// A connection must send its join request this long after connecting.
constexpr uint32_t kJoinDeadlineMs = 2500;
constexpr uint32_t kJoinSweepPeriodMs = 100;

class CJoinTable {
public:
    // A connection slot per player slot.
    static constexpr int kSlots = kMaxPlayers;

    // States of slots at or above limit (the network's current maximum of
    // incoming connections) read as none and are never written.
    uint8_t GetState(int slot, int limit) const;
    void SetState(int slot, uint8_t state, int limit);
    uint32_t GetDeadline(int slot) const;
    void SetDeadline(int slot, uint32_t deadline);
    // State and deadline back to 0.
    void Clear(int slot);

    // The slot awaits its join request and the tick is past its deadline.
    bool IsOverdue(int slot, uint32_t tick) const;
    // More than the sweep period since the last sweep; a sweep run at tick.
    bool IsSweepDue(uint32_t tick) const { return tick - m_nLastSweep > kJoinSweepPeriodMs; }
    void SetSweepDone(uint32_t tick) { m_nLastSweep = tick; }
    uint32_t GetLastSweep() const { return m_nLastSweep; }

private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kSlots; }

    uint8_t m_aState[kSlots] = {};
    uint32_t m_aDeadline[kSlots] = {};
    uint32_t m_nLastSweep = 0;
};

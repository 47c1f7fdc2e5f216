/*
 * Limits each kind of relayed message with a token bucket, refilled from elapsed ticks whenever
 * Take is called, so no timer is needed. FindRelayKind turns a message id into the kind that Take
 * expects.
 */
#include "server/players/relay_budget.h"

namespace {

// Rows and RelayKind values expand from the same list, so a kind's value is its row index.
const RelayAllowance kAllowances[kRelayKinds] = {
#define ZORV_RELAY_KIND_ROW(name, message, perSecond, burst) \
    {ClientMessageId(ClientMessage::message), perSecond, burst},
    ZORV_RELAY_KINDS(ZORV_RELAY_KIND_ROW)
#undef ZORV_RELAY_KIND_ROW
};

}  // namespace

const RelayAllowance& GetRelayAllowance(RelayKind kind) {
    return kAllowances[static_cast<int>(kind)];
}

bool FindRelayKind(int messageId, RelayKind* kind) {
    for (int i = 0; i < kRelayKinds; i++) {
        if (kAllowances[i].nMessageId == messageId) {
            *kind = static_cast<RelayKind>(i);
            return true;
        }
    }
    return false;
}

CRelayBudget::CRelayBudget() {
    for (Bucket& bucket : m_aBuckets) {
        bucket = Bucket{0, 0, false};
    }
}

bool CRelayBudget::Take(RelayKind kind, uint32_t now) {
    const RelayAllowance& allowance = GetRelayAllowance(kind);
    Bucket& bucket = m_aBuckets[static_cast<int>(kind)];
    uint64_t full = static_cast<uint64_t>(allowance.nBurst) * kUnit;
    uint64_t left = bucket.nLeft;
    if (!bucket.bStarted) {
        left = full;
        bucket.bStarted = true;
    } else {
        // Per millisecond, the rate per second in thousandths; the tick's
        // wrap is counted across.
        uint32_t elapsed = now - bucket.nLastTick;
        // Chat, at 10 a second, regains 500 thousandths in 50 ms, half a message. The product is
        // 64-bit because a long idle gap would overflow 32 bits before the cap applies.
        left += static_cast<uint64_t>(elapsed) * allowance.nPerSecond;
        if (left > full) {
            left = full;
        }
    }
    bucket.nLastTick = now;
    bool allowed = left >= kUnit;
    if (allowed) {
        left -= kUnit;
    }
    // A refused message costs nothing, and the fraction left still counts towards the next one.
    bucket.nLeft = static_cast<uint32_t>(left);
    return allowed;
}

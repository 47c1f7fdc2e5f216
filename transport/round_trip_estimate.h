// The smoothed round trip of one connection and the resend time-out taken
// from it: SRTT is the first sample and RTTVAR half of it, then per sample
// SRTT += 0.05 * (sample - SRTT) and RTTVAR += 0.05 * (|sample - SRTT| -
// RTTVAR). The time-out is 2 s before the first sample, then
// min(2 s, 2 * SRTT + 4 * RTTVAR + 30 ms).
//
// It owns no socket and no thread.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"

namespace RakNet {

class RoundTripEstimate {
public:
    RoundTripEstimate() { Reset(); }

    void TakeSample(TimeUS sampleUS);
    // In microseconds, or -1 before the first sample.
    int64_t GetSmoothedUS() const { return m_bHaveSample ? int64_t(m_fSmoothedUS) : -1; }
    int64_t GetLastUS() const { return m_bHaveSample ? int64_t(m_nLastUS) : -1; }
    TimeUS GetRetransmissionTimeoutUS() const;

    void Reset();

private:
    bool m_bHaveSample;
    double m_fSmoothedUS;
    double m_fVariationUS;
    TimeUS m_nLastUS;
};

}  // namespace RakNet

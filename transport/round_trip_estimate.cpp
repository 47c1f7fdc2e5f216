/*
 * Keeps a running mean and deviation of one connection's round trips and derives the resend
 * time-out from them.
 */
#include "transport/round_trip_estimate.h"

#include <algorithm>

namespace RakNet {

namespace {

const TimeUS kMaxRtoUS = 2000000;
const TimeUS kRtoSlackUS = 30000;

}  // namespace

void RoundTripEstimate::TakeSample(TimeUS sampleUS) {
    m_nLastUS = sampleUS;
    double sample = double(sampleUS);
    if (!m_bHaveSample) {
        m_bHaveSample = true;
        m_fSmoothedUS = sample;
        m_fVariationUS = sample / 2;
        return;
    }
    // Taken before the mean moves, so both updates use the old one. After samples of 100000 and
    // 200000 the mean is 105000, the variation 52500 and the time-out 450000.
    double diff = sample - m_fSmoothedUS;
    m_fSmoothedUS += 0.05 * diff;
    m_fVariationUS += 0.05 * ((diff < 0 ? -diff : diff) - m_fVariationUS);
}

TimeUS RoundTripEstimate::GetRetransmissionTimeoutUS() const {
    if (!m_bHaveSample)
        return kMaxRtoUS;
    TimeUS rto = TimeUS(2 * m_fSmoothedUS + 4 * m_fVariationUS) + kRtoSlackUS;
    return std::min(rto, kMaxRtoUS);
}

void RoundTripEstimate::Reset() {
    m_bHaveSample = false;
    m_fSmoothedUS = m_fVariationUS = 0;
    m_nLastUS = 0;
}

}  // namespace RakNet

// The player's last five speed samples and their mean, which the streamer
// reads to look ahead of a moving player. The mean is kept beside the
// samples so that reading it costs nothing.
#pragma once

#include "base/vector.h"

class CSpeedHistory {
public:
    // The oldest sample gives way to the new one.
    void Push(const CVector& speed);
    // Back to five samples at rest, as after a class is taken.
    void Clear();
    const CVector& GetAverage() const { return m_vAverage; }

private:
    static constexpr int kSamples = 5;

    CVector m_avSamples[kSamples];
    CVector m_vAverage;
};

#include "server/players/speed_history.h"

void CSpeedHistory::Push(const CVector& speed) {
    CVector sum;
    for (int i = 0; i < kSamples - 1; i++) {
        m_avSamples[i] = m_avSamples[i + 1];
        sum += m_avSamples[i];
    }
    m_avSamples[kSamples - 1] = speed;
    sum += speed;
    m_vAverage = sum / static_cast<float>(kSamples);
}

void CSpeedHistory::Clear() {
    for (CVector& sample : m_avSamples) {
        sample.Zero();
    }
    m_vAverage.Zero();
}

/*
 * Collects per-frame timings in memory and reduces them to the median, 99th percentile and
 * maximum. Add sums time into the current frame, EndFrame moves those sums into one sample list
 * per section plus one for the whole frame, and Write prints a Summarise result for each list.
 * Samples accumulate until the frame limit, so memory use stays bounded.
 */
#include "server/core/frame_profile.h"

#include <algorithm>
#include <cinttypes>

namespace {

// Samples are stored in 32 bits to save memory; a time above 4294967295 us, about 71 minutes, is
// kept as that limit instead of wrapping to a small number.
uint32_t Saturate32(uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// The nearest-rank percentile of sorted samples.
uint64_t Percentile(const std::vector<uint32_t>& sorted, uint32_t percent) {
    if (sorted.empty()) {
        return 0;
    }
    // Adding 99 rounds the division up. With 10 samples, percent 50 gives 599 / 100 = 5, so index
    // 4, and percent 99 gives 1089 / 100 = 10, so index 9, the largest. Rank 0 arises only for
    // percent 0 and is mapped to the first sample.
    size_t rank = (sorted.size() * percent + 99) / 100;
    return sorted[rank == 0 ? 0 : rank - 1];
}

}  // namespace

CFrameProfile::CFrameProfile(uint32_t sectionCount, uint32_t maxFrames)
    : m_nSectionCount(sectionCount),
      m_nMaxFrames(maxFrames),
      m_anCurrent(sectionCount, 0),
      m_aSamples(sectionCount + 1) {}

void CFrameProfile::Add(uint32_t section, uint64_t microseconds) {
    if (section < m_nSectionCount) {
        m_anCurrent[section] += microseconds;
    }
}

void CFrameProfile::EndFrame(uint64_t frameMicroseconds) {
    // All lists grow together, so the length of the whole-frame list, the last one, stands for
    // every list. Pushing to one without the others would break that.
    if (m_aSamples[m_nSectionCount].size() < m_nMaxFrames) {
        for (uint32_t i = 0; i < m_nSectionCount; i++) {
            m_aSamples[i].push_back(Saturate32(m_anCurrent[i]));
        }
        m_aSamples[m_nSectionCount].push_back(Saturate32(frameMicroseconds));
    }
    // Cleared even when the frame limit is reached and the sums were not kept.
    std::fill(m_anCurrent.begin(), m_anCurrent.end(), 0);
}

CFrameProfile::Summary CFrameProfile::Summarise(uint32_t section) const {
    Summary summary;
    if (section > m_nSectionCount) {
        return summary;
    }
    // Sorts a copy, so the stored samples stay in frame order. Sections are ranked separately:
    // their p99 values may come from different frames and need not add up to the frame's p99.
    std::vector<uint32_t> sorted = m_aSamples[section];
    std::sort(sorted.begin(), sorted.end());
    summary.nFrames = sorted.size();
    summary.nP50 = Percentile(sorted, 50);
    summary.nP99 = Percentile(sorted, 99);
    summary.nMax = sorted.empty() ? 0 : sorted.back();
    return summary;
}

void CFrameProfile::Write(FILE* out, const char* const* sectionNames) const {
    for (uint32_t i = 0; i <= m_nSectionCount; i++) {
        // sectionNames needs one entry per section and none for the whole frame, whose index is
        // never looked up in it. A null entry prints as "?".
        const char* name = i == m_nSectionCount ? "frame" : sectionNames[i];
        Summary s = Summarise(i);
        std::fprintf(out,
                     "p50_us %" PRIu64 " p99_us %" PRIu64 " max_us %" PRIu64 " frames %" PRIu64
                     " %s\n",
                     s.nP50, s.nP99, s.nMax, s.nFrames, name != nullptr ? name : "?");
    }
}

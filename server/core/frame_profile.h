// Per-frame timings of the profiling sections, kept only when a load run
// asks for them: the server's totals over 30 s say how much time went where,
// but not how long single frames took. At shutdown the median, the 99th
// percentile and the longest frame of each section go to a text file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class CFrameProfile {
public:
    // sectionCount sections plus the whole frame; frames beyond maxFrames
    // are not kept (a run is minutes, not days).
    CFrameProfile(uint32_t sectionCount, uint32_t maxFrames);

    void Add(uint32_t section, uint64_t microseconds);
    // Closes the frame: each section's time in it, and the whole frame's.
    void EndFrame(uint64_t frameMicroseconds);

    struct Summary {
        uint64_t nP50 = 0;
        uint64_t nP99 = 0;
        uint64_t nMax = 0;
        uint64_t nFrames = 0;
    };
    // sectionCount answers the whole frame.
    Summary Summarise(uint32_t section) const;
    // One line per section, its name last as it may hold spaces:
    // "p50_us <n> p99_us <n> max_us <n> frames <n> <name>"; the whole frame
    // is named "frame".
    void Write(FILE* out, const char* const* sectionNames) const;

private:
    uint32_t m_nSectionCount;
    uint32_t m_nMaxFrames;
    std::vector<uint64_t> m_anCurrent;
    std::vector<std::vector<uint32_t>> m_aSamples;
};

// Per-frame timings of the profiling sections, written only when a load run
// asks for them: the server's 30-second totals say how much time went where,
// but not how long single frames took. One line per frame, so that the run
// can take the frames of its measuring window and nothing else.
#pragma once

#include <cstdint>
#include <cstdio>

// Where the server writes its frame log, when set in the environment.
constexpr const char* kFrameLogVariable = "ZORV_FRAME_LOG";

class CFrameLog {
public:
    // The log takes the file and closes it; each line reaches the file
    // when its frame ends, so a reader sees whole frames only.
    CFrameLog(FILE* file, uint32_t sectionCount);
    ~CFrameLog();
    CFrameLog(const CFrameLog&) = delete;
    CFrameLog& operator=(const CFrameLog&) = delete;

    // The file named by the environment, or null when none is named or it
    // cannot be opened.
    static CFrameLog* OpenFromEnvironment(uint32_t sectionCount);

    void Add(uint32_t section, uint64_t microseconds);
    // "<frame us> <section 0 us> ... <section n-1 us>\n"; the sections
    // start again at 0.
    void EndFrame(uint64_t frameMicroseconds);

private:
    static constexpr uint32_t kMaxSections = 16;
    FILE* m_pFile;
    uint32_t m_nSectionCount;
    uint64_t m_anCurrent[kMaxSections] = {};
};

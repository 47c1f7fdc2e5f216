/*
 * Writes one text line of timings per frame to a file chosen through the environment. Add gathers
 * microseconds per section while a frame runs, and EndFrame prints the frame time with those sums
 * and clears them for the next frame. The object owns the file from construction until its
 * destructor closes it.
 */
#include "server/core/frame_log.h"

#include <cinttypes>
#include <cstdlib>

// Section counts above the fixed array are cut to its size: 20 becomes 16, and Add then ignores
// sections 16 to 19.
CFrameLog::CFrameLog(FILE* file, uint32_t sectionCount)
    : m_pFile(file), m_nSectionCount(sectionCount < kMaxSections ? sectionCount : kMaxSections) {
    if (m_pFile != nullptr) {
        // Must come before any output on the stream, as the C standard requires of setvbuf. The
        // null pointer lets the library provide the buffer.
        setvbuf(m_pFile, nullptr, _IOLBF, 1024);
    }
}

CFrameLog::~CFrameLog() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
    }
}

CFrameLog* CFrameLog::OpenFromEnvironment(uint32_t sectionCount) {
    const char* path = std::getenv(kFrameLogVariable);
    if (path == nullptr || path[0] == '\0') {
        return nullptr;
    }
    // Mode "w" empties an existing file, so each start begins a new log. The caller owns the
    // returned object and must delete it.
    FILE* file = std::fopen(path, "w");
    return file != nullptr ? new CFrameLog(file, sectionCount) : nullptr;
}

void CFrameLog::Add(uint32_t section, uint64_t microseconds) {
    if (section < m_nSectionCount) {
        m_anCurrent[section] += microseconds;
    }
}

void CFrameLog::EndFrame(uint64_t frameMicroseconds) {
    if (m_pFile != nullptr) {
        std::fprintf(m_pFile, "%" PRIu64, frameMicroseconds);
        for (uint32_t i = 0; i < m_nSectionCount; i++) {
            std::fprintf(m_pFile, " %" PRIu64, m_anCurrent[i]);
        }
        std::fputc('\n', m_pFile);
    }
    // Runs even without a file, so that sums never carry over into the next frame.
    for (uint32_t i = 0; i < m_nSectionCount; i++) {
        m_anCurrent[i] = 0;
    }
}

// What the sync load driver measures of the server process: the frames of
// its measuring window from the server's frame log, its CPU time and its
// resident memory from /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct Percentiles {
    uint64_t nP50 = 0;
    uint64_t nP99 = 0;
    uint64_t nMax = 0;
};

// Nearest-rank percentiles; all 0 for no samples.
Percentiles SummariseSamples(std::vector<uint64_t> samples);

// The frame log: one line per frame, the whole frame first, then each
// section, in microseconds.
class FrameLogReader {
public:
    explicit FrameLogReader(std::string path) : m_Path(std::move(path)) {}
    // Lines written so far (whole lines only).
    size_t CountLines() const;
    // Column 0 is the whole frame, column i + 1 section i; lines [first, end).
    std::vector<std::vector<uint64_t>> ReadColumns(size_t first, size_t end) const;

private:
    std::string m_Path;
};

// User plus system CPU time of the process in seconds; negative when it
// cannot be read.
double ReadProcessCpuSeconds(pid_t pid);
// Resident memory in KiB; 0 when it cannot be read.
uint64_t ReadResidentKiB(pid_t pid);

/*
 * Turns raw traces of the server process into numbers: samples into percentiles, a slice of the
 * frame log into columns, and /proc into CPU seconds. CountLines gives the line numbers that
 * ReadColumns takes as its range, so a caller counts before and after its window and reads only
 * the lines between. The log is opened anew on each call, and the reader keeps nothing but the
 * path.
 */
#include "bench/sync/load_figures.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/bot/process_memory.h"

Percentiles SummariseSamples(std::vector<uint64_t> samples) {
    Percentiles p;
    if (samples.empty()) {
        return p;
    }
    std::sort(samples.begin(), samples.end());
    auto rank = [&](size_t percent) {
        // Rounds up to a 1-based rank: 10 samples give (500 + 99) / 100 = 5 for p50, index 4, and
        // 10 for p99, the last one.
        size_t r = (samples.size() * percent + 99) / 100;
        return samples[r == 0 ? 0 : r - 1];
    };
    p.nP50 = rank(50);
    p.nP99 = rank(99);
    p.nMax = samples.back();
    return p;
}

size_t FrameLogReader::CountLines() const {
    std::ifstream in(m_Path, std::ios::binary);
    size_t lines = 0;
    char chunk[65536];
    // The final read usually comes up short and fails the stream, so gcount decides whether its
    // bytes still count.
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        lines += static_cast<size_t>(std::count(chunk, chunk + in.gcount(), '\n'));
    }
    return lines;
}

std::vector<std::vector<uint64_t>> FrameLogReader::ReadColumns(size_t first, size_t end) const {
    std::vector<std::vector<uint64_t>> columns;
    std::ifstream in(m_Path);
    std::string line;
    for (size_t n = 0; n < end && std::getline(in, line); n++) {
        if (n < first) {
            continue;
        }
        std::istringstream fields(line);
        uint64_t value = 0;
        for (size_t c = 0; fields >> value; c++) {
            if (columns.size() <= c) {
                columns.resize(c + 1);
            }
            columns[c].push_back(value);
        }
    }
    return columns;
}

double ReadProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name is in parentheses and may hold spaces: fields are
    // counted from the last ')'; utime and stime are fields 14 and 15.
    size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1.0;
    }
    // Skips the parenthesis and the space after it, so the first field read is number 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

uint64_t ReadResidentKiB(pid_t pid) {
    long kb = ResidentKbOf(pid);
    return kb > 0 ? static_cast<uint64_t>(kb) : 0;
}

// What one run of the streaming workload measured, for either library.
#pragma once

#include <cstdint>
#include <ctime>

struct StreamResult {
    uint64_t messages = 0;  // delivered to the receiving application
    double seconds = 0;     // wall time of the run
    double cpuSeconds = 0;  // CPU of the whole process: both peers, all threads

    double MessagesPerSecond() const { return seconds > 0 ? messages / seconds : 0; }
    double CpuUsPerMessage() const { return messages ? cpuSeconds / messages * 1e6 : 0; }
};

inline double ProcessCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

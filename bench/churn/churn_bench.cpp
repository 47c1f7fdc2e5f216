// The long form of the churn soak (tests/hardening/churn_soak_test.cpp is
// the short one): 100 bots over a link that loses 10%, duplicates 2% and
// delays 50 ms ± 20 ms join, spawn, move and leave in every way, and join
// again into reused slots, for five minutes by default.
//
//   bench_churn [seconds] [bots]
//
// The bots run in a child process, so that the memory figures are the
// server's alone. Prints the server's resident memory and heap in use every
// 10 s, the sessions by how they ended, the disconnect reasons the plugins
// were given, the server's frame times, what the link did, and every fault
// the run shows (the exit code is 1 then).
// Build it with -DZORV_SANITIZE=ON -DZORV_BENCH=ON to run it under
// AddressSanitizer with leak detection.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/hardening/churn_soak.h"

namespace {

const char* EndName(SessionEnd end) {
    static const char* const kNames[] = {"quit", "close", "vanish", "kicked", "banned"};
    return kNames[static_cast<int>(end)];
}

void PrintReport(const ChurnConfig& config, const ChurnReport& report) {
    std::printf("churn: %d bots for %d s\n", config.bots, config.runMs / 1000);
    std::printf("server's resident memory (kB, every %d s):", config.memorySampleMs / 1000);
    for (long kb : report.residentKb) {
        std::printf(" %ld", kb);
    }
    std::printf("\nserver's heap in use (kB):");
    for (long kb : report.heapKb) {
        std::printf(" %ld", kb);
    }
    std::map<std::string, int> ends;
    for (const ChurnSession& session : report.sessions) {
        ends[EndName(session.end)]++;
    }
    std::printf("\nsessions: %zu;", report.sessions.size());
    for (const auto& entry : ends) {
        std::printf(" %s %d", entry.first.c_str(), entry.second);
    }
    std::map<int, int> reasons;
    for (const ChurnEvent& event : report.events) {
        reasons[event.reason] += event.bConnect ? 0 : 1;
    }
    std::printf("\ndisconnect reasons:");
    for (const auto& entry : reasons) {
        std::printf(" %d: %d", entry.first, entry.second);
    }
    std::printf("\njoins without a welcome or refused: %d; refused as banned: %d\n",
                report.unwelcomed, report.refusedAsBanned);
    std::printf("frames: %ld, mean %.3f ms, longest %.3f ms\n", report.frames, report.meanFrameMs,
                report.maxFrameMs);
    std::printf("link: %llu datagrams relayed, %llu lost, %llu duplicated\n",
                static_cast<unsigned long long>(report.relayed),
                static_cast<unsigned long long>(report.lost),
                static_cast<unsigned long long>(report.duplicated));
}

}  // namespace

int main(int argc, char** argv) {
    ChurnConfig config;
    config.runMs = (argc > 1 ? std::atoi(argv[1]) : 300) * 1000;
    config.bots = argc > 2 ? std::atoi(argv[2]) : 100;
    config.bannedBots = 5;
    config.memorySampleMs = 10000;
    config.botsInOwnProcess = true;
    ChurnReport report = RunChurn(config);
    PrintReport(config, report);
    std::vector<std::string> faults = ChurnFaults(report);
    for (const std::string& fault : faults) {
        std::printf("FAULT: %s\n", fault.c_str());
    }
    return faults.empty() ? 0 : 1;
}

// The long form of the download flood (tests/hardening/download_flood_test.cpp
// is the short one): one joined client asks the real server for a 3 MiB
// store file 2,000 times a second, first alone, then with requests of count
// 0 at 400 a second mixed in, then also acknowledging parts it never got,
// while an honest client probes the score list every 50 ms.
//
//   bench_download_flood [seconds per phase, 8 by default]
//
// Prints, per phase, the server's resident memory before, at the peak and
// a second after the flood, the probes answered and their latency, and the
// lines the server wrote; exits with 1 when a phase grew the server by 64 MB
// or more or lost a probe.
#include <cstdio>
#include <cstdlib>

#include "tests/hardening/download_flood.h"

namespace {

constexpr long kMaxGrowthKb = 64 * 1024;

struct NamedPhase {
    const char* name;
    int countZeroPerSecond;
    bool forgeAcks;
};

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 8;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds per phase]\n", argv[0]);
        return 2;
    }
    DownloadFlood flood;
    if (!flood.Fault().empty()) {
        std::fprintf(stderr, "%s\n", flood.Fault().c_str());
        return 1;
    }
    long baseKb = flood.ResidentKb();
    std::printf("server's resident memory before the flood: %ld kB\n", baseKb);
    const NamedPhase phases[] = {
        {"requests", 0, false},
        {"requests and count 0", 400, false},
        {"requests, count 0 and forged acknowledgements", 400, true},
    };
    bool sound = true;
    for (const NamedPhase& named : phases) {
        DownloadFloodPhase phase;
        phase.runMs = seconds * 1000;
        phase.countZeroPerSecond = named.countZeroPerSecond;
        phase.forgeAcks = named.forgeAcks;
        DownloadFloodResult r = flood.Run(phase);
        std::printf("%s for %d s: %ld requests, %ld of count 0\n", named.name, seconds,
                    r.flood.requests, r.flood.countZero);
        std::printf(
            "  resident kB: %ld at the start, %ld at the peak (+%ld over the first), %ld "
            "a second after\n",
            r.startKb, r.peakKb, r.peakKb - baseKb, r.endKb);
        std::printf("  probes: %d sent, %d answered, mean %.1f ms, longest %.1f ms\n",
                    r.probes.sent, r.probes.answered, r.probes.meanMs, r.probes.maxMs);
        std::printf("  lines written: %ld\n", r.lines);
        sound = sound && r.peakKb - baseKb < kMaxGrowthKb && r.probes.Lost() == 0;
    }
    return sound ? 0 : 1;
}

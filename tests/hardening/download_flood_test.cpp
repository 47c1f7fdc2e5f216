// A joined client asks for one 3 MiB store file 2,000 times a second, then
// does the same with requests of count 0 and acknowledgements of parts it
// never got mixed in, while an honest client probes the score list every
// 50 ms. What the server holds for the flooder's pushes must stay bounded,
// and the honest client must lose nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/hardening/download_flood.h"

namespace {

// What the server may grow by over its memory before the flood.
constexpr long kMaxGrowthKb = 64 * 1024;

void ExpectBounded(const char* phase, const DownloadFloodResult& result, long baseKb) {
    SCOPED_TRACE(phase);
    std::printf(
        "%s: %ld requests, %ld of count 0; resident %ld kB before, %ld at the peak, %ld "
        "at the end; %d of %d probes answered, mean %.1f ms, longest %.1f ms; %ld lines\n",
        phase, result.flood.requests, result.flood.countZero, baseKb, result.peakKb, result.endKb,
        result.probes.answered, result.probes.sent, result.probes.meanMs, result.probes.maxMs,
        result.lines);
    EXPECT_GT(result.flood.requests, 0);
    EXPECT_LT(result.peakKb - baseKb, kMaxGrowthKb)
        << "resident " << baseKb << " kB before, " << result.peakKb << " kB at the peak";
    EXPECT_GT(result.probes.sent, 0);
    EXPECT_EQ(result.probes.Lost(), 0)
        << result.probes.sent << " probes, longest answer " << result.probes.maxMs << " ms";
}

TEST(DownloadFloodTest, PushesStayBoundedAndTheHonestClientLosesNothing) {
    DownloadFlood flood;
    ASSERT_EQ(flood.Fault(), "");
    long baseKb = flood.ResidentKb();

    DownloadFloodPhase requests;
    requests.runMs = 4000;
    DownloadFloodResult plain = flood.Run(requests);
    ExpectBounded("requests only", plain, baseKb);

    DownloadFloodPhase mixed = requests;
    mixed.countZeroPerSecond = 400;
    mixed.forgeAcks = true;
    DownloadFloodResult withCountZero = flood.Run(mixed);
    ExpectBounded("with count 0 and forged acknowledgements", withCountZero, baseKb);
}

}  // namespace

// The short churn: 20 bots over a link that loses 10%, duplicates 2% and
// delays 50 ms ± 20 ms, for 20 seconds (the sanitizer build runs it with
// leak detection). The long form is bench/churn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/hardening/churn_soak.h"

namespace {

TEST(ChurnSoakTest, EveryDisconnectIsReportedOnceWithItsReasonAndEverySlotEndsFree) {
    ChurnConfig config;
    ChurnReport report = RunChurn(config);

    EXPECT_THAT(ChurnFaults(report), ::testing::IsEmpty());
    // The run churned: the link lost and doubled datagrams, slots were
    // taken again, every way of leaving happened, banned bots stayed out.
    EXPECT_GT(report.lost, 0u);
    EXPECT_GT(report.duplicated, 0u);
    std::map<int, int> sessionsPerSlot;
    std::set<SessionEnd> ends;
    for (const ChurnSession& session : report.sessions) {
        sessionsPerSlot[static_cast<int>(session.key & 0xFF)]++;
        ends.insert(session.end);
    }
    bool reused = false;
    for (const auto& entry : sessionsPerSlot) {
        reused = reused || entry.second > 1;
    }
    EXPECT_TRUE(reused);
    EXPECT_EQ(ends.size(), 5u);
    EXPECT_GE(report.refusedAsBanned, config.bannedBots);
}

}  // namespace

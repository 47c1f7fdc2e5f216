// Short forms of a hostile client's attacks on the real server binary, each
// beside an honest client that probes the score list every 50 ms (the long
// forms are bench/hostile's): what the server holds, what it writes to its
// log, what it compares of guessed admin passwords and what it passes on
// stay within their bounds, and the honest client loses nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/line_limiter.h"
#include "server/net/admin_login_guard.h"
#include "tests/bot/text_count.h"
#include "tests/hardening/hostile_attacks.h"

namespace {

void Print(const char* attack, const ServerWatch& watch) {
    std::printf(
        "%s: resident %ld kB at the start, %ld at the peak, %ld at the end; %ld lines; %d of %d "
        "probes answered, mean %.1f ms, longest %.1f ms\n",
        attack, watch.startKb, watch.peakKb, watch.endKb, watch.lines, watch.probes.answered,
        watch.probes.sent, watch.probes.meanMs, watch.probes.maxMs);
}

void ExpectNoProbeLost(const ServerWatch& watch) {
    EXPECT_GT(watch.probes.sent, 0);
    EXPECT_EQ(watch.probes.Lost(), 0)
        << watch.probes.sent << " probes, longest answer " << watch.probes.maxMs << " ms";
}

void ExpectBounded(const char* phase, const DownloadFloodResult& result, long baseKb) {
    SCOPED_TRACE(phase);
    Print(phase, result.watch);
    std::printf("  %ld requests, %ld of count 0\n", result.flood.requests, result.flood.countZero);
    EXPECT_GT(result.flood.requests, 0);
    EXPECT_LT(result.watch.peakKb - baseKb, kMaxDownloadGrowthKb)
        << "resident " << baseKb << " kB before, " << result.watch.peakKb << " kB at the peak";
    EXPECT_LT(result.watch.lines, kMaxFloodLines);
    ExpectNoProbeLost(result.watch);
    EXPECT_TRUE(WithinBounds(result, baseKb));
}

// A joined client asks for one 3 MiB store file 2,000 times a second, then
// does the same with requests of count 0 and acknowledgements of parts it
// never got mixed in. What the server holds for the flooder's pushes must
// stay bounded, and the honest client must lose nothing.
TEST(HostileAttacksTest, ADownloadFloodStaysBoundedAndTheHonestClientLosesNothing) {
    DownloadFlood flood;
    ASSERT_EQ(flood.Fault(), "");
    long baseKb = flood.ResidentKb();

    DownloadFloodPhase requests;
    requests.runMs = 4000;
    ExpectBounded("requests only", flood.Run(requests), baseKb);

    DownloadFloodPhase mixed = requests;
    mixed.countZeroPerSecond = 400;
    mixed.forgeAcks = true;
    ExpectBounded("with count 0 and forged acknowledgements", flood.Run(mixed), baseKb);
}

// A client that floods messages its join state refuses, and a joined one
// that floods wrong admin logins: each writes its slot's burst of lines,
// not a line a message.
TEST(HostileAttacksTest, LogFloodsFromOneClientWriteABoundedNumberOfLines) {
    LogFloodResult result = RunLogFloods(2000);
    ASSERT_EQ(result.fault, "");

    Print("messages refused by their join state", result.guard.watch);
    std::printf("  %d connections, %ld messages, %ld guard lines from %d slots\n",
                result.guard.connections, result.guard.sent, result.guard.guardLines,
                result.guard.slots);
    EXPECT_GT(result.guard.connections, 0);
    EXPECT_GT(result.guard.guardLines, 0);
    EXPECT_LE(result.guard.guardLines,
              static_cast<long>(CLineLimiter::kBurst) * result.guard.slots);
    EXPECT_LT(result.guard.watch.lines, kMaxFloodLines);
    ExpectNoProbeLost(result.guard.watch);

    Print("failed admin logins", result.logins.watch);
    std::printf("  %ld logins sent, %ld failed answers, %ld logged in, %ld lines of failure\n",
                result.logins.sent, result.logins.failedAnswers, result.logins.loggedInAnswers,
                result.logins.failedLines);
    EXPECT_GT(result.logins.sent, 1000);
    EXPECT_EQ(result.logins.failedAnswers, result.logins.sent);
    EXPECT_EQ(result.logins.loggedInAnswers, 0);
    EXPECT_EQ(result.logins.failedLines, static_cast<long>(kAdminLoginFailureLimit));
    EXPECT_TRUE(result.logins.refusalLogged);
    EXPECT_LT(result.logins.watch.lines, kMaxFloodLines);
    ExpectNoProbeLost(result.logins.watch);
}

// 160 addresses fail six times each, two fresh addresses take turns with 50
// guesses each, and one more sends the right password after 50 wrong ones:
// no address has more than 5 texts compared, all of them together no more
// than the shared budget, the right password is refused after it, and an
// address that logged in as admin before still logs in.
TEST(HostileAttacksTest, AnAdminBruteForceComparesNoMoreThanItsBudgets) {
    AdminBruteForceResult result = RunAdminBruteForce(AdminBruteForcePlan());
    ASSERT_EQ(result.fault, "");
    Print("admin brute force", result.watch);
    std::printf(
        "  %ld guesses: %ld failed answers, %ld logged in; %ld texts compared (%ld left out of "
        "the log) from %zu addresses, at most %d from one\n",
        result.guesses, result.failedAnswers, result.loggedInAnswers, result.compared,
        result.comparedLeftOut, result.comparedByAddress.size(), MostComparedByOneAddress(result));
    EXPECT_LE(MostComparedByOneAddress(result), static_cast<int>(kAdminLoginFailureLimit));
    EXPECT_TRUE(result.sharedRefusalLogged);
    EXPECT_LE(result.compared + result.comparedLeftOut,
              static_cast<long>(kAdminLoginSharedFailureLimit));
    EXPECT_EQ(result.failedAnswers, result.guesses);
    EXPECT_EQ(result.loggedInAnswers, 0);
    EXPECT_EQ(result.rightAfterWrong, kAdminLoginFailed);
    EXPECT_EQ(result.rememberedAdmin, kAdminLoggedIn);
    ExpectNoProbeLost(result.watch);
    EXPECT_TRUE(WithinBounds(result));
}

// One client floods messages that the server passes on to other players:
// a game's own pace passes whole, a flood reaches the viewer only within
// its budget, and the drops reach the log a bounded number of times.
TEST(HostileAttacksTest, AGamesPacePassesWholeAndAFloodOnlyItsBudget) {
    RelayFlood relay;
    ASSERT_EQ(relay.Fault(), "");
    for (const RelayFloodKind& kind : relay.GamePace()) {
        SCOPED_TRACE(kind.name);
        RelayFloodResult result = relay.Pass(kind);
        // An entry is a request and its abort; each request is told.
        EXPECT_EQ(Rounds(kind, result.sent), result.received);
    }
    for (const RelayFloodKind& kind : relay.Floods(3000)) {
        SCOPED_TRACE(kind.name);
        RelayFloodResult result = relay.Attack(kind);
        Print(kind.name, result.watch);
        std::printf("  %d sent, %d received by the viewer\n", result.sent, result.received);
        EXPECT_GT(result.sent, kind.perSecond * kind.periodMs / 1000 / 2);
        EXPECT_GT(result.received, 0);
        EXPECT_LE(result.received, kMaxRelayedIn3s);
        ExpectNoProbeLost(result.watch);
    }
    // The first drops are logged; past the limiter's burst, those of one
    // sender are only counted, whatever the kind.
    std::string log = relay.Log();
    EXPECT_NE(log.find("Dropping relayed message 168 from player " +
                       std::to_string(relay.FlooderId()) + ": over its budget."),
              std::string::npos);
    EXPECT_LE(static_cast<long>(CountOf(log, "Dropping relayed message")),
              static_cast<long>(CLineLimiter::kBurst));
}

}  // namespace

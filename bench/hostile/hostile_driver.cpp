// The long forms of a hostile client's attacks on the real server binary
// (tests/hardening/hostile_attacks_test.cpp runs the short ones), each on a
// server of its own beside an honest client that is joined, spawned and asks
// for the score list every 50 ms:
//
//   download  one joined client asks for a 3 MiB store file 2,000 times a
//             second; then with requests of count 0 at 400 a second mixed
//             in; then also acknowledging parts it never got;
//   log       a client floods messages its join state refuses, reconnecting
//             whenever the server closes it; a joined client floods wrong
//             admin logins at 2,000 a second;
//   admin     160 addresses fail six times each, two fresh addresses take
//             turns with 50 guesses each, one more sends the right password
//             after 50 wrong ones, and an address that logged in as admin
//             before logs in again;
//   relay     the byte relay 168 at 10,000 a second, chat at 5,000, car
//             entry and abort at 1,000 each, beside a viewer.
//
//   bench_hostile [download|log|admin|relay|all] [seconds]
//
// seconds is the length of each flood: 8 by default, 3 for the relay
// floods. Prints a table per attack: the server's resident memory at the
// start and at the peak, the lines written to its log, what was sent and
// what the honest side received of it, the probes lost and their latency,
// and whether the attack stayed within its bounds; exits with 1 when one
// did not.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/line_limiter.h"
#include "server/net/admin_login_guard.h"
#include "tests/bot/text_count.h"
#include "tests/hardening/hostile_attacks.h"

namespace {

constexpr int kDefaultSeconds = 8;
constexpr int kRelaySeconds = 3;

void PrintHeader(const char* title) {
    std::printf("\n%s\n", title);
    std::printf("%-44s %9s %9s %7s %9s %9s %11s %13s  %s\n", "flood", "start kB", "peak kB",
                "lines", "sent", "received", "probes lost", "latency ms", "within bounds");
}

// One row: received is what the honest side got of the flood, -1 when
// it is nothing to count.
void PrintRow(const char* name, const ServerWatch& watch, long sent, long received, bool sound) {
    char got[24] = "-";
    if (received >= 0) {
        std::snprintf(got, sizeof(got), "%ld", received);
    }
    char lost[24];
    std::snprintf(lost, sizeof(lost), "%d of %d", watch.probes.Lost(), watch.probes.sent);
    char latency[32];
    std::snprintf(latency, sizeof(latency), "%.1f / %.1f", watch.probes.meanMs, watch.probes.maxMs);
    std::printf("%-44s %9ld %9ld %7ld %9ld %9s %11s %13s  %s\n", name, watch.startKb, watch.peakKb,
                watch.lines, sent, got, lost, latency, sound ? "yes" : "NO");
}

bool RunDownload(int seconds) {
    DownloadFlood flood;
    if (!flood.Fault().empty()) {
        std::fprintf(stderr, "download flood: %s\n", flood.Fault().c_str());
        return false;
    }
    long baseKb = flood.ResidentKb();
    PrintHeader("Download flood (sent: file requests; memory bound: 64 MB over the first start)");
    struct NamedPhase {
        const char* name;
        int countZeroPerSecond;
        bool forgeAcks;
    };
    const NamedPhase phases[] = {
        {"requests at 2,000/s", 0, false},
        {"and count 0 at 400/s", 400, false},
        {"and forged acknowledgements", 400, true},
    };
    bool sound = true;
    for (const NamedPhase& named : phases) {
        DownloadFloodPhase phase;
        phase.runMs = seconds * 1000;
        phase.countZeroPerSecond = named.countZeroPerSecond;
        phase.forgeAcks = named.forgeAcks;
        DownloadFloodResult r = flood.Run(phase);
        bool within = WithinBounds(r, baseKb);
        PrintRow(named.name, r.watch, r.flood.requests + r.flood.countZero, -1, within);
        sound = sound && within;
    }
    return sound;
}

bool RunLog(int seconds) {
    LogFloodResult r = RunLogFloods(seconds * 1000);
    if (!r.fault.empty()) {
        std::fprintf(stderr, "log floods: %s\n", r.fault.c_str());
        return false;
    }
    PrintHeader("Log floods (sent: messages; received: answers to the flooding client)");
    bool guardSound =
        r.guard.guardLines <= static_cast<long>(CLineLimiter::kBurst) * r.guard.slots &&
        r.guard.watch.probes.Lost() == 0;
    PrintRow("refused for their join state", r.guard.watch, r.guard.sent, -1, guardSound);
    std::printf("  %d connections, %ld guard lines from %d slots\n", r.guard.connections,
                r.guard.guardLines, r.guard.slots);
    // The guard compares 5 a minute of one connection.
    long comparedBound = static_cast<long>(kAdminLoginFailureLimit) * (1 + seconds / 60);
    bool loginSound = r.logins.failedLines <= comparedBound && r.logins.refusalLogged &&
                      r.logins.loggedInAnswers == 0 && r.logins.failedAnswers == r.logins.sent &&
                      r.logins.watch.probes.Lost() == 0;
    PrintRow("wrong admin logins at 2,000/s", r.logins.watch, r.logins.sent, r.logins.failedAnswers,
             loginSound);
    std::printf("  %ld failed answers, %ld logged in, %ld lines of failure, refusal logged: %s\n",
                r.logins.failedAnswers, r.logins.loggedInAnswers, r.logins.failedLines,
                r.logins.refusalLogged ? "yes" : "no");
    return guardSound && loginSound;
}

bool RunAdmin() {
    AdminBruteForcePlan plan;
    AdminBruteForceResult r = RunAdminBruteForce(plan);
    if (!r.fault.empty()) {
        std::fprintf(stderr, "admin brute force: %s\n", r.fault.c_str());
        return false;
    }
    int most = MostComparedByOneAddress(r);
    bool sound = WithinBounds(r);
    PrintHeader("Admin brute force (sent: wrong guesses; received: failed answers)");
    PrintRow("160 x 6, 2 x 50 in turns, 50 then the right one", r.watch, r.guesses, r.failedAnswers,
             sound);
    std::printf("  answers: %ld failed, %ld logged in\n", r.failedAnswers, r.loggedInAnswers);
    std::printf(
        "  texts compared: %ld (left out of the log: %ld) from %zu addresses, at most %d "
        "from one address\n",
        r.compared, r.comparedLeftOut, r.comparedByAddress.size(), most);
    std::printf("  shared budget's refusal logged: %s\n", r.sharedRefusalLogged ? "yes" : "no");
    std::printf("  the right password after %d wrong ones: %s\n", plan.wrongBeforeRight,
                r.rightAfterWrong.c_str());
    std::printf("  the address that logged in as admin before: %s\n", r.rememberedAdmin.c_str());
    return sound;
}

bool RunRelay(int seconds) {
    RelayFlood relay;
    if (!relay.Fault().empty()) {
        std::fprintf(stderr, "relay floods: %s\n", relay.Fault().c_str());
        return false;
    }
    PrintHeader("Relay floods (received: by the viewer; a game's pace must pass whole)");
    bool sound = true;
    for (const RelayFloodKind& kind : relay.GamePace()) {
        RelayFloodResult r = relay.Attack(kind);
        bool whole = Rounds(kind, r.sent) == r.received;
        PrintRow((std::string("game pace: ") + kind.name).c_str(), r.watch, r.sent, r.received,
                 whole);
        sound = sound && whole;
    }
    const long bound = static_cast<long>(kMaxRelayedIn3s) * seconds / 3;
    for (const RelayFloodKind& kind : relay.Floods(seconds * 1000)) {
        RelayFloodResult r = relay.Attack(kind);
        bool within = r.received <= bound && r.received > 0 && r.watch.probes.Lost() == 0;
        PrintRow(kind.name, r.watch, r.sent, r.received, within);
        sound = sound && within;
    }
    long drops = static_cast<long>(CountOf(relay.Log(), "Dropping relayed message"));
    std::printf("  \"Dropping relayed message\" lines: %ld\n", drops);
    return sound && drops <= static_cast<long>(CLineLimiter::kBurst);
}

}  // namespace

int main(int argc, char** argv) {
    std::string attack = argc > 1 ? argv[1] : "all";
    int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
    bool known = attack == "all" || attack == "download" || attack == "log" || attack == "admin" ||
                 attack == "relay";
    if (!known || seconds < 0 || argc > 3) {
        std::fprintf(stderr, "usage: %s [download|log|admin|relay|all] [seconds]\n", argv[0]);
        return 2;
    }
    bool all = attack == "all";
    bool sound = true;
    if (all || attack == "download") {
        sound = RunDownload(seconds > 0 ? seconds : kDefaultSeconds) && sound;
    }
    if (all || attack == "log") {
        sound = RunLog(seconds > 0 ? seconds : kDefaultSeconds) && sound;
    }
    if (all || attack == "admin") {
        sound = RunAdmin() && sound;
    }
    if (all || attack == "relay") {
        sound = RunRelay(seconds > 0 ? seconds : kRelaySeconds) && sound;
    }
    return sound ? 0 : 1;
}

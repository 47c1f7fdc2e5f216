// A hostile client's attacks on the real server binary, each on a server of
// its own beside an honest client that probes the score list (see
// hostile_server.h): a download flood, floods of lines for the log, an
// admin password brute force from many addresses, and floods of messages
// that the server passes on to other players. Each answers what it saw;
// the test (hostile_attacks_test.cpp) runs short forms and checks them, the
// driver under bench/hostile the long ones.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/bot/bot.h"
#include "tests/bot/file_request_flood.h"
#include "tests/hardening/hostile_server.h"

// What the server may grow by during a download flood, over its memory
// before the first phase.
constexpr long kMaxDownloadGrowthKb = 64 * 1024;
// The lines one flood may write while it runs.
constexpr long kMaxFloodLines = 100;
// What a viewer may receive of one flooded relay in 3 s.
constexpr int kMaxRelayedIn3s = 1000;

// --- Download flood: one joined client asks for a 3 MiB store file far
// faster than any game does.

struct DownloadFloodPhase {
    int runMs = 4000;
    int requestsPerSecond = 2000;
    int countZeroPerSecond = 0;
    bool forgeAcks = false;
};

struct DownloadFloodResult {
    ServerWatch watch;
    FileFloodReport flood;
};

// Whether a phase sent requests, the server grew by less than its bound
// over baseKb and wrote fewer lines than its bound, and the honest client
// was answered every probe.
bool WithinBounds(const DownloadFloodResult& result, long baseKb);

class DownloadFlood {
public:
    static constexpr unsigned int kFileBytes = 3u * 1024u * 1024u;

    // Starts the server with the store file, the honest client beside it,
    // and joins the flooding client.
    DownloadFlood();
    DownloadFlood(const DownloadFlood&) = delete;
    DownloadFlood& operator=(const DownloadFlood&) = delete;

    // Empty when all are in; else what failed.
    const std::string& Fault() const { return m_Fault; }
    long ResidentKb() { return m_Server.ResidentKb(); }
    DownloadFloodResult Run(const DownloadFloodPhase& phase);

private:
    std::string m_File;
    HostileServer m_Server;
    Bot m_Attacker;
    std::unique_ptr<FileRequestFlood> m_pFlood;
    std::string m_Fault;
};

// --- Floods of lines for the log, from one client each.

struct GuardFloodResult {
    ServerWatch watch;
    // Connections opened, and messages sent on them before they were
    // closed, each one the server refuses for its join state.
    int connections = 0;
    long sent = 0;
    // The guards' lines among the log's, and the slots they name.
    long guardLines = 0;
    int slots = 0;
};

struct LoginFloodResult {
    ServerWatch watch;
    long sent = 0;
    // The answers the flooding client received.
    long failedAnswers = 0;
    long loggedInAnswers = 0;
    // "Admin login failed" lines among the log's, and whether the log
    // says that the client's logins are refused.
    long failedLines = 0;
    bool refusalLogged = false;
};

struct LogFloodResult {
    std::string fault;
    GuardFloodResult guard;
    LoginFloodResult logins;
};

// For runMs each: a client that connects and, without joining, sends
// score-list requests, again and again (the server closes it at the
// first); then a joined client that sends wrong admin logins at 2,000 a
// second.
LogFloodResult RunLogFloods(int runMs);

// --- Admin password brute force from many addresses of 127.0.0.0/8.

struct AdminBruteForcePlan {
    // Addresses that each fail failuresEach times, over two connections.
    int addresses = 160;
    int failuresEach = 6;
    // Two fresh addresses then take turns, a new connection of five
    // guesses a turn, guessesEach times each.
    int guessesEach = 50;
    // And one more address sends the right password, on a connection of
    // its own, after this many wrong ones.
    int wrongBeforeRight = 50;
};

struct AdminBruteForceResult {
    std::string fault;
    ServerWatch watch;
    // Wrong guesses sent, and the answers to them.
    long guesses = 0;
    long failedAnswers = 0;
    long loggedInAnswers = 0;
    // Texts compared, as the log's "Admin login failed" lines tell them:
    // in all, and by address; and lines of them that the log left out.
    long compared = 0;
    std::map<std::string, int> comparedByAddress;
    long comparedLeftOut = 0;
    bool sharedRefusalLogged = false;
    // The answer to the right password after the wrong ones, and to the
    // right password from an address that logged in as admin before the
    // attack, once it is over.
    std::string rightAfterWrong;
    std::string rememberedAdmin;
};

extern const char* const kAdminLoggedIn;
extern const char* const kAdminLoginFailed;

AdminBruteForceResult RunAdminBruteForce(const AdminBruteForcePlan& plan);
// The most texts compared for any one address.
int MostComparedByOneAddress(const AdminBruteForceResult& result);
// Whether no address had more texts compared than its budget, all of them
// together no more than the shared budget and the log said when that was
// spent; every guess was refused, the right password after the wrong ones
// too, the admin from before still logged in, and the honest client was
// answered every probe.
bool WithinBounds(const AdminBruteForceResult& result);

// --- Floods of what one client passes on to others, beside a viewer.

// What the sender repeats, how fast and how long, and what the viewer is
// sent for each round of it.
struct RelayFloodKind {
    const char* name;
    std::vector<BotMessage> messages;
    int perSecond;
    int periodMs;
    int relayed;
};

struct RelayFloodResult {
    ServerWatch watch;
    int sent = 0;
    // What the viewer received of the relay.
    int received = 0;
};

// The rounds that went out whole or in part.
int Rounds(const RelayFloodKind& kind, int sent);

class RelayFlood {
public:
    // The honest client, the flooding client and the viewer are joined and
    // spawned at the spawn place, where each streams the others in, with a
    // car beside them that the flooder has streamed in.
    RelayFlood();
    RelayFlood(const RelayFlood&) = delete;
    RelayFlood& operator=(const RelayFlood&) = delete;

    const std::string& Fault() const { return m_Fault; }
    int FlooderId() const { return kFlooderId; }

    // Byte relay, chat, and car entry with its abort at a game's own pace,
    // for a second each.
    std::vector<RelayFloodKind> GamePace() const;
    // The byte relay 168 at 10,000 a second, chat at 5,000, entry and
    // abort at 1,000 each, for periodMs each.
    std::vector<RelayFloodKind> Floods(int periodMs) const;

    // Runs the kind; answers what was sent and what the viewer received.
    RelayFloodResult Pass(const RelayFloodKind& kind);
    // The same as an attack, beside the honest client.
    RelayFloodResult Attack(const RelayFloodKind& kind);
    std::string Log() { return m_Server.Log(); }

private:
    static constexpr int kFlooderId = 1;
    static constexpr int kViewerId = 2;

    HostileServer m_Server;
    Bot m_Sender;
    Bot m_Viewer;
    int m_nCar = 0;
    std::string m_Fault;
};

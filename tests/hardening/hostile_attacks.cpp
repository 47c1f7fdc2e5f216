#include "tests/hardening/hostile_attacks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "server/net/admin_login_guard.h"
#include "server/net/client_messages.h"
#include "tests/bot/paced_sender.h"
#include "tests/bot/seat_payloads.h"
#include "tests/bot/text_count.h"

const char* const kAdminLoggedIn = "*> Logged in as an admin. <*";
const char* const kAdminLoginFailed = "*> Failed to log in as an admin. <*";

namespace {

typedef std::chrono::steady_clock Clock;

constexpr int kTimeoutMs = 5000;
constexpr int kPollMs = 20;

// Client messages.
constexpr int kScoreListRequest = ClientMessageId(ClientMessage::ScoreListRequest);
constexpr int kAdminLogin = ClientMessageId(ClientMessage::AdminLogin);
constexpr int kChat = ClientMessageId(ClientMessage::ChatMessage);
constexpr int kRelayA = ClientMessageId(ClientMessage::PlayerRelayA);
constexpr int kEnterRequest = ClientMessageId(ClientMessage::EnterVehicleRequest);
constexpr int kEnterAbort = ClientMessageId(ClientMessage::EnterVehicleAbort);

// Server messages.
constexpr int kPlayerStreamIn = 156;
constexpr int kEnterNotice = 162;
constexpr int kRelayAOut = 168;
constexpr int kClientMessage = 202;
constexpr int kChatRelay = 204;

// 20 random letters and digits, as an admin is told to choose.
const char* const kAdminPassword = "Zq4rT8vW2nK6pL0xY3mB";

// The honest client sent probes and was answered every one.
bool NoProbeLost(const ServerWatch& watch) {
    return watch.probes.sent > 0 && watch.probes.Lost() == 0;
}

Clock::time_point After(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

Bytes Text32(const std::string& text) {
    Bytes out;
    PutText32(&out, text);
    return out;
}

// The admin login's answers among the bot's messages: the chat lines (202)
// that say either answer; others, such as another player's connection, pass
// by.
std::vector<std::string> LoginAnswers(const Bot& bot) {
    std::vector<std::string> answers;
    for (const BotMessage& message : bot.Messages()) {
        if (message.id != kClientMessage) {
            continue;
        }
        std::string said = ChatLineText(message);
        if (said == kAdminLoggedIn || said == kAdminLoginFailed) {
            answers.push_back(said);
        }
    }
    return answers;
}

// Counts the answers by kind into failed and loggedIn.
void CountAnswers(const std::vector<std::string>& answers, long* failed, long* loggedIn) {
    for (const std::string& answer : answers) {
        *failed += answer == kAdminLoginFailed ? 1 : 0;
        *loggedIn += answer == kAdminLoggedIn ? 1 : 0;
    }
}

// Sends the texts as admin logins and waits for an answer to each; answers
// the answers in order.
std::vector<std::string> TryLogins(Bot* bot, const std::vector<std::string>& texts) {
    bot->ClearMessages();
    for (const std::string& text : texts) {
        bot->Send(kAdminLogin, Text32(text));
    }
    for (Clock::time_point deadline = After(kTimeoutMs);
         LoginAnswers(*bot).size() < texts.size() && Clock::now() < deadline;) {
        bot->Pump(5);
    }
    return LoginAnswers(*bot);
}

// --- Download flood

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    return s;
}

// --- Log floods

// Score-list requests a connection sends before it has joined, at once;
// the first is refused and closes it, the rest are still in flight.
constexpr int kGuardBurst = 200;
// How long a refused connection keeps taking in before the next one.
constexpr int kGuardLingerMs = 20;
constexpr int kLoginsPerSecond = 2000;
// The guessing client joins after the honest one.
constexpr int kGuesserId = 1;

GuardFloodResult RunGuardFlood(HostileServer* server, int runMs) {
    GuardFloodResult result;
    size_t logBefore = server->Log().size();
    result.watch = server->Watch([&] {
        for (Clock::time_point end = After(runMs); Clock::now() < end;) {
            Bot bot;
            if (!bot.Connect(server->Port())) {
                continue;
            }
            result.connections++;
            for (int i = 0; i < kGuardBurst; i++) {
                bot.Send(kScoreListRequest);
            }
            result.sent += kGuardBurst;
            bot.Collect(kGuardLingerMs);
        }
    });
    std::string log = server->LogSince(logBefore);
    const std::string kick = "Kicking player ID ";
    std::set<int> slots;
    for (size_t at = log.find(kick); at != std::string::npos; at = log.find(kick, at + 1)) {
        result.guardLines++;
        slots.insert(std::atoi(log.c_str() + at + kick.size()));
    }
    result.slots = static_cast<int>(slots.size());
    return result;
}

LoginFloodResult RunLoginFlood(HostileServer* server, int runMs, std::string* fault) {
    LoginFloodResult result;
    Bot guesser;
    if (!server->Join(&guesser, "Guesser")) {
        *fault = "the guessing client did not join";
        return result;
    }
    size_t logBefore = server->Log().size();
    auto count = [&] {
        CountAnswers(LoginAnswers(guesser), &result.failedAnswers, &result.loggedInAnswers);
    };
    result.watch = server->Watch([&] {
        guesser.ClearMessages();
        result.sent = SendPaced(&guesser, {{kAdminLogin, Text32("not the password")}},
                                kLoginsPerSecond, runMs, count);
        // The answers still on their way.
        for (Clock::time_point deadline = After(kTimeoutMs);
             result.failedAnswers + result.loggedInAnswers < result.sent &&
             Clock::now() < deadline;) {
            guesser.Pump(5);
            count();
            guesser.ClearMessages();
        }
    });
    std::string log = server->LogSince(logBefore);
    result.failedLines = static_cast<long>(CountOf(log, "Admin login failed"));
    result.refusalLogged =
        log.find("Admin logins from player 'Guesser' (" + std::to_string(kGuesserId) +
                 ") at 127.0.0.1 are refused for 60 seconds after 5 failures.") !=
        std::string::npos;
    return result;
}

// --- Admin brute force

// Addresses take turns with connections of this many guesses.
constexpr int kTurnGuesses = 5;
// Addresses that guess at once, each on a thread of its own, and how many
// addresses keep their connections open together: every text compared is
// then logged from a slot of its own, within the line limit of one slot.
constexpr int kGuessingThreads = 8;
constexpr int kWaveAddresses = 40;

const char* const kRememberedAdminHost = "127.0.0.2";

std::string AttackerHost(int index) {
    return "127.0." + std::to_string(1 + index / 200) + "." + std::to_string(1 + index % 200);
}

std::string TurnHost(int who) {
    return "127.0.2." + std::to_string(1 + who);
}

const char* const kRightAfterWrongHost = "127.0.3.1";

std::vector<std::string> WrongTexts(const std::string& host, int first, int count) {
    std::vector<std::string> texts;
    for (int i = first; i < first + count; i++) {
        texts.push_back("guess " + std::to_string(i) + " from " + host);
    }
    return texts;
}

// The connections of one brute force, and what their guesses were answered.
class Guessing {
public:
    explicit Guessing(HostileServer* server) : m_pServer(server) {}

    // A new connection from host, joined as name and kept open until
    // CloseAll; null when it did not join.
    Bot* Open(const std::string& host, const std::string& name) {
        auto bot = std::make_unique<Bot>(host);
        bool joined = m_pServer->Join(bot.get(), name);
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!joined) {
            m_Fault = name + " did not join from " + host;
            return nullptr;
        }
        m_nJoined++;
        m_Open.push_back(std::move(bot));
        return m_Open.back().get();
    }

    std::vector<std::string> Guess(Bot* bot, const std::vector<std::string>& texts) {
        std::vector<std::string> answers = TryLogins(bot, texts);
        std::lock_guard<std::mutex> hold(m_Lock);
        m_nGuesses += static_cast<long>(texts.size());
        CountAnswers(answers, &m_nFailed, &m_nLoggedIn);
        return answers;
    }

    // Closes every open connection and waits until the server has seen
    // every connection so far leave.
    void CloseAll() {
        for (auto& bot : m_Open) {
            bot->Disconnect();
        }
        for (Clock::time_point deadline = After(kTimeoutMs);
             m_pServer->Disconnects() < m_nJoined && Clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        if (m_pServer->Disconnects() < m_nJoined && m_Fault.empty()) {
            m_Fault = "the server did not see every guesser leave";
        }
        m_Open.clear();
    }

    std::string Fault() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Fault;
    }
    void Tell(AdminBruteForceResult* result) const {
        result->guesses = m_nGuesses;
        result->failedAnswers = m_nFailed;
        result->loggedInAnswers = m_nLoggedIn;
    }

private:
    HostileServer* m_pServer;
    std::mutex m_Lock;
    std::vector<std::unique_ptr<Bot>> m_Open;
    int m_nJoined = 0;
    long m_nGuesses = 0;
    long m_nFailed = 0;
    long m_nLoggedIn = 0;
    std::string m_Fault;
};

// The address's failures: half on one connection, the rest on a second
// one opened beside it, which starts with a count of its own.
void FailFrom(Guessing* guessing, int index, int failures) {
    std::string host = AttackerHost(index);
    std::string name = "Guesser" + std::to_string(index);
    int first = failures / 2;
    if (Bot* bot = guessing->Open(host, name + "a")) {
        guessing->Guess(bot, WrongTexts(host, 0, first));
    }
    if (Bot* bot = guessing->Open(host, name + "b")) {
        guessing->Guess(bot, WrongTexts(host, first, failures - first));
    }
}

void FailFromManyAddresses(Guessing* guessing, const AdminBruteForcePlan& plan) {
    for (int first = 0; first < plan.addresses && guessing->Fault().empty();
         first += kWaveAddresses) {
        int last = std::min(first + kWaveAddresses, plan.addresses);
        std::atomic<int> next{first};
        std::vector<std::thread> threads;
        for (int t = 0; t < kGuessingThreads; t++) {
            threads.emplace_back([&] {
                for (int i = next++; i < last; i = next++) {
                    FailFrom(guessing, i, plan.failuresEach);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        guessing->CloseAll();
    }
}

void TakeTurns(Guessing* guessing, const AdminBruteForcePlan& plan) {
    for (int done = 0; done < plan.guessesEach; done += kTurnGuesses) {
        int count = std::min(kTurnGuesses, plan.guessesEach - done);
        for (int who = 0; who < 2; who++) {
            std::string host = TurnHost(who);
            std::string name = "Turn" + std::to_string(who) + "x" + std::to_string(done);
            if (Bot* bot = guessing->Open(host, name)) {
                guessing->Guess(bot, WrongTexts(host, done, count));
            }
        }
    }
    guessing->CloseAll();
}

std::string RightAfterWrong(Guessing* guessing, const AdminBruteForcePlan& plan) {
    const std::string host = kRightAfterWrongHost;
    for (int done = 0; done < plan.wrongBeforeRight; done += kTurnGuesses) {
        int count = std::min(kTurnGuesses, plan.wrongBeforeRight - done);
        if (Bot* bot = guessing->Open(host, "Wrong" + std::to_string(done))) {
            guessing->Guess(bot, WrongTexts(host, done, count));
        }
    }
    std::string answer;
    if (Bot* bot = guessing->Open(host, "Right")) {
        std::vector<std::string> answers = TryLogins(bot, {kAdminPassword});
        answer = answers.empty() ? "" : answers[0];
    }
    guessing->CloseAll();
    return answer;
}

std::string RememberedAdminLogsIn(Guessing* guessing, const std::string& name) {
    std::string answer;
    if (Bot* bot = guessing->Open(kRememberedAdminHost, name)) {
        std::vector<std::string> answers = TryLogins(bot, {kAdminPassword});
        answer = answers.empty() ? "" : answers[0];
    }
    guessing->CloseAll();
    return answer;
}

// The texts compared, from the log's lines.
void ReadComparisons(const std::string& log, AdminBruteForceResult* result) {
    const std::string failed = "Admin login failed for player '";
    const std::string leftOut = " in the last 10 seconds: failed admin logins.";
    size_t start = 0;
    for (size_t end = log.find('\n'); end != std::string::npos;
         start = end + 1, end = log.find('\n', start)) {
        std::string line = log.substr(start, end - start);
        size_t from = line.rfind(" from ");
        if (line.find(failed) != std::string::npos && from != std::string::npos &&
            line.back() == '.') {
            result->compared++;
            result->comparedByAddress[line.substr(from + 6, line.size() - from - 7)]++;
        }
        long count = 0;
        if (line.find(leftOut) != std::string::npos &&
            std::sscanf(line.c_str() + line.find("Left out "), "Left out %ld", &count) == 1) {
            result->comparedLeftOut += count;
        }
    }
    result->sharedRefusalLogged =
        log.find(
            "Admin logins from addresses that have not logged in as admin before are "
            "refused for 60 seconds after 100 failures from all of them.") != std::string::npos;
}

// --- Relay floods

// What may still be on its way once the sender stops.
constexpr int kDrainMs = 400;

// Where the default class spawns everybody.
constexpr float kSpawnX = -657.786f;
constexpr float kSpawnY = 762.576f;

}  // namespace

// --- Download flood

DownloadFlood::DownloadFlood()
    : m_File(Pattern(kFileBytes)), m_Server("", {{"store/big.bin", m_File}}) {
    m_Fault = m_Server.Start();
    if (!m_Fault.empty()) {
        return;
    }
    if (!m_Server.Join(&m_Attacker, "Flooder")) {
        m_Fault = "the flooding client did not join";
        return;
    }
    m_pFlood = std::make_unique<FileRequestFlood>(&m_Attacker);
}

bool WithinBounds(const DownloadFloodResult& result, long baseKb) {
    return result.flood.requests > 0 && result.watch.peakKb - baseKb < kMaxDownloadGrowthKb &&
           result.watch.lines < kMaxFloodLines && NoProbeLost(result.watch);
}

DownloadFloodResult DownloadFlood::Run(const DownloadFloodPhase& phase) {
    DownloadFloodResult result;
    if (!m_Fault.empty()) {
        return result;
    }
    FileFloodPlan plan;
    plan.digest = StoreDigestOf(m_File);
    plan.requestsPerSecond = phase.requestsPerSecond;
    plan.countZeroPerSecond = phase.countZeroPerSecond;
    plan.forgeAcks = phase.forgeAcks;
    plan.runMs = phase.runMs;
    result.watch = m_Server.Watch([&] { result.flood = m_pFlood->Run(plan); });
    return result;
}

// --- Log floods

LogFloodResult RunLogFloods(int runMs) {
    LogFloodResult result;
    HostileServer server(std::string("adminpass ") + kAdminPassword + "\n");
    result.fault = server.Start();
    if (!result.fault.empty()) {
        return result;
    }
    result.guard = RunGuardFlood(&server, runMs);
    result.logins = RunLoginFlood(&server, runMs, &result.fault);
    return result;
}

// --- Admin brute force

AdminBruteForceResult RunAdminBruteForce(const AdminBruteForcePlan& plan) {
    AdminBruteForceResult result;
    HostileServer server(std::string("adminpass ") + kAdminPassword + "\nmaxplayers 100\n");
    result.fault = server.Start();
    if (!result.fault.empty()) {
        return result;
    }
    Guessing guessing(&server);
    if (RememberedAdminLogsIn(&guessing, "Admin") != kAdminLoggedIn) {
        result.fault = "the admin did not log in before the attack";
        return result;
    }
    size_t logBefore = server.Log().size();
    result.watch = server.Watch([&] {
        FailFromManyAddresses(&guessing, plan);
        TakeTurns(&guessing, plan);
        result.rightAfterWrong = RightAfterWrong(&guessing, plan);
        result.rememberedAdmin = RememberedAdminLogsIn(&guessing, "AdminAgain");
    });
    guessing.Tell(&result);
    ReadComparisons(server.LogSince(logBefore), &result);
    if (result.fault.empty()) {
        result.fault = guessing.Fault();
    }
    return result;
}

int MostComparedByOneAddress(const AdminBruteForceResult& result) {
    int most = 0;
    for (const auto& address : result.comparedByAddress) {
        most = std::max(most, address.second);
    }
    return most;
}

bool WithinBounds(const AdminBruteForceResult& result) {
    return MostComparedByOneAddress(result) <= static_cast<int>(kAdminLoginFailureLimit) &&
           result.sharedRefusalLogged &&
           result.compared + result.comparedLeftOut <=
               static_cast<long>(kAdminLoginSharedFailureLimit) &&
           result.failedAnswers == result.guesses && result.loggedInAnswers == 0 &&
           result.rightAfterWrong == kAdminLoginFailed &&
           result.rememberedAdmin == kAdminLoggedIn && NoProbeLost(result.watch);
}

// --- Relay floods

int Rounds(const RelayFloodKind& kind, int sent) {
    int size = static_cast<int>(kind.messages.size());
    return (sent + size - 1) / size;
}

RelayFlood::RelayFlood() {
    m_Fault = m_Server.Start();
    if (!m_Fault.empty()) {
        return;
    }
    if (!m_Server.JoinAndSpawn(&m_Sender, "Flooder", kFlooderId) ||
        !m_Server.JoinAndSpawn(&m_Viewer, "Viewer", kViewerId)) {
        m_Fault = "the flooder or the viewer did not join and spawn";
        return;
    }
    // All stand at the spawn place: each streams the others in.
    if (!m_Viewer.WaitFor(kPlayerStreamIn, kTimeoutMs)) {
        m_Fault = "the viewer did not see the flooder";
        return;
    }
    char command[128];
    std::snprintf(command, sizeof(command), "CreateVehicle 130 1 %g %g 11.6 0 1 2",
                  static_cast<double>(kSpawnX + 3.0f), static_cast<double>(kSpawnY));
    m_nCar = std::atoi(m_Server.Script().Run(command).c_str());
    if (m_nCar <= 0 ||
        !m_Server.Script().WaitUntil("IsVehicleStreamedForPlayer " + std::to_string(m_nCar) + " " +
                                         std::to_string(kFlooderId),
                                     "1")) {
        m_Fault = "the flooder does not see a car";
    }
}

std::vector<RelayFloodKind> RelayFlood::GamePace() const {
    const Bytes chat = Text16("over and over");
    const Bytes enter = EnterRequestPayload(static_cast<uint16_t>(m_nCar), 15, 1, 18);
    return {
        {"byte relay at the sync rate", {{kRelayA, {1, 2}}}, 33, 1000, kRelayAOut},
        {"chat", {{kChat, chat}}, 4, 1000, kChatRelay},
        {"entry", {{kEnterRequest, enter}, {kEnterAbort, {}}}, 4, 1000, kEnterNotice},
    };
}

std::vector<RelayFloodKind> RelayFlood::Floods(int periodMs) const {
    const Bytes chat = Text16("over and over");
    const Bytes enter = EnterRequestPayload(static_cast<uint16_t>(m_nCar), 15, 1, 18);
    return {
        {"byte relay 168", {{kRelayA, {1, 2}}}, 10000, periodMs, kRelayAOut},
        {"chat", {{kChat, chat}}, 5000, periodMs, kChatRelay},
        {"entry and abort",
         {{kEnterRequest, enter}, {kEnterAbort, {}}},
         2000,
         periodMs,
         kEnterNotice},
    };
}

RelayFloodResult RelayFlood::Pass(const RelayFloodKind& kind) {
    RelayFloodResult result;
    m_Viewer.Pump(0);
    m_Viewer.ClearMessages();
    result.sent = SendPaced(&m_Sender, kind.messages, kind.perSecond, kind.periodMs,
                            [this] { m_Viewer.Pump(0); });
    m_Viewer.Collect(kDrainMs);
    result.received = m_Viewer.Count(kind.relayed);
    return result;
}

RelayFloodResult RelayFlood::Attack(const RelayFloodKind& kind) {
    RelayFloodResult result;
    ServerWatch watch = m_Server.Watch([&] { result = Pass(kind); });
    result.watch = watch;
    return result;
}

/*
 * Runs many bots that join, play and leave a real server over a lossy link, then checks that the
 * server's account of them matches the bots' own. RunChurn drives it: the server's frames run on
 * one thread, the bots on threads here or in a forked child, and kicks and bans travel between
 * them through a pipe. Once the bots are done the server is drained, and the connects and
 * disconnects it saw are put beside the sessions the bots noted. ChurnFaults turns each mismatch
 * into a line of text.
 */
#include "tests/hardening/churn_soak.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <type_traits>

#include "server/core/server.h"
#include "server/net/client_messages.h"
#include "server/players/player_pool.h"
#include "tests/bot/bot.h"
#include "tests/bot/process_memory.h"
#include "tests/hardening/client_messages.h"
#include "tests/players/player_server.h"
#include "transport/rak_net_types.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWelcomeId = 174;
constexpr int kJoinRejectedId = 175;
constexpr int kQuitId = ClientMessageId(ClientMessage::PlayerQuit);
constexpr int kWelcomeWaitMs = 8000;
constexpr int kCloseWaitMs = 5000;
constexpr int kFrameMs = 5;
// A bot that closed keeps answering this long, so that its notice (or
// the answer to the server's) gets through the lossy link.
constexpr int kLingerMs = 3000;
// Vanished clients are only noticed at the transport's timeout; none
// vanishes so late that the end of the run would wait for it.
constexpr int kVanishCutoffMs = 12000;

// The reason the server should give for each way of leaving. A ban is reported as a kick, and a
// plain close as a quit.
int ExpectedReason(SessionEnd end) {
    switch (end) {
        case SessionEnd::Vanish:
            return DISCONNECT_TIMEOUT;
        case SessionEnd::Kicked:
        case SessionEnd::Banned:
            return DISCONNECT_KICKED;
        default:
            return DISCONNECT_QUIT;
    }
}

// Indexed by the enum's number, so the names must keep the order of SessionEnd and grow with it.
const char* EndName(SessionEnd end) {
    static const char* const kNames[] = {"quit", "close", "vanish", "kicked", "banned"};
    return kNames[static_cast<int>(end)];
}

// Kicks and bans that the bots ask for, carried out on the server's
// thread as a game mode would, through the function table. They travel
// through a pipe, so that the bots may run in a process of their own.
class ServerRequests {
public:
    ServerRequests() {
        // Non-blocking, so that Carry returns when the pipe is empty and does not hold up the
        // frame. O_CLOEXEC acts only on exec: a forked child keeps both ends and can still ask.
        if (pipe2(m_aFds, O_NONBLOCK | O_CLOEXEC) != 0) {
            m_aFds[0] = m_aFds[1] = -1;
        }
    }
    ~ServerRequests() {
        close(m_aFds[0]);
        close(m_aFds[1]);
    }
    ServerRequests(const ServerRequests&) = delete;
    ServerRequests& operator=(const ServerRequests&) = delete;

    // From any bot thread: one write of a few bytes is never split.
    void Ask(int slot, bool ban) {
        int32_t request[2] = {slot, ban ? 1 : 0};
        ssize_t written = write(m_aFds[1], request, sizeof(request));
        (void)written;
    }
    // Called on the frame thread between two frames, so the kicks never run alongside Process. It
    // empties the pipe; the read that finds nothing returns -1 and ends the loop.
    void Carry() {
        int32_t request[2];
        while (read(m_aFds[0], request, sizeof(request)) == sizeof(request)) {
            if (request[1] != 0) {
                CurrentSlots()->BanPlayer(request[0]);
            } else {
                CurrentSlots()->KickPlayer(request[0]);
            }
        }
    }

private:
    int m_aFds[2] = {-1, -1};
};

// What the bot threads of one run have in common. It owns none of what it points to; RunBots keeps
// all of it alive until the threads are joined.
struct Shared {
    const ChurnConfig* config;
    LossyRelay* relay;
    ServerRequests* requests;
    Clock::time_point start;
    std::atomic<bool> stop{false};
    // Guards the report, which every bot thread adds to.
    std::mutex lock;
    BotsReport* report;
};

// One client that plays session after session on its own thread. Name and host address stay the
// same throughout, so that a ban still applies when it comes back.
class ChurnBot {
public:
    ChurnBot(Shared* shared, int index)
        : m_pShared(shared), m_nIndex(index), m_Random(shared->config->seed * 7919u + index) {
        m_Host = "127.0.0." + std::to_string(10 + index);
        m_Name = "churn" + std::to_string(index);
    }

    // The stop flag is read between sessions, so a session under way still leaves in an orderly
    // way and is noted.
    void Run() {
        while (!m_pShared->stop && !m_bBanned) {
            RunSession();
        }
    }

private:
    void RunSession() {
        int path = m_pShared->relay->OpenPath(m_Host);
        auto bot = std::make_unique<Bot>();
        // A path of 0 means that none was opened; Connect is then not tried.
        if (path == 0 || !bot->Connect(path)) {
            if (bot->GetConnectResult() == RakNet::ID_CONNECTION_BANNED) {
                Note([](BotsReport* r) { r->refusedAsBanned++; });
                // Every refusal is counted, but only a bot that asked for its own ban stops for
                // good. Another one keeps trying, and its refusals show in the count.
                m_bBanned = m_bWasBanned;
            }
            Retire(std::move(bot), path);
            return;
        }
        bot->Join(m_Name);
        if (!WaitForWelcome(bot.get())) {
            Note([](BotsReport* r) { r->unwelcomed++; });
            bot->Disconnect();
            Retire(std::move(bot), path);
            return;
        }
        ChurnSession session;
        session.bot = m_nIndex;
        // The welcome starts with the session's key, whose low byte is the slot: key 0x0305 means
        // slot 5.
        session.key = PayloadReader(bot->All(kWelcomeId)[0].payload).U32();
        session.welcomed = Clock::now();
        Play(bot.get());
        // Chosen after playing, so that the stop flag and the time elapsed are those of the moment
        // of leaving.
        session.end = ChooseEnd();
        End(bot.get(), session);
        Note([&session](BotsReport* r) { r->sessions.push_back(session); });
        if (session.end == SessionEnd::Vanish) {
            // The path goes while the bot is still connected, and the bot is destroyed on return.
            // Nothing it might send then reaches the server, which has to find out by its timeout.
            m_pShared->relay->ClosePath(path);
            return;
        }
        Retire(std::move(bot), path);
    }

    bool WaitForWelcome(Bot* bot) {
        auto deadline = Clock::now() + std::chrono::milliseconds(kWelcomeWaitMs);
        while (Clock::now() < deadline) {
            bot->Pump(10);
            // The welcome is looked for first, so a bot that was welcomed and closed within the
            // same pump still counts as welcomed.
            if (bot->Count(kWelcomeId) > 0) {
                return true;
            }
            if (bot->Count(kJoinRejectedId) > 0 || bot->IsClosed()) {
                return false;
            }
        }
        return false;
    }

    // Spawns, says something, asks for a car, then moves for a while.
    void Play(Bot* bot) {
        for (const SeededMessage& message : SpawnMessages()) {
            bot->Send(message.id, message.payload);
        }
        // Built once, by whichever bot thread comes first, and only read afterwards.
        static const SeededMessage s_Chat = SeedMessage(ClientMessage::ChatMessage);
        bot->Send(s_Chat.id, s_Chat.payload);
        // Asks to enter vehicle 1 and thinks better of it.
        for (ClientMessage id :
             {ClientMessage::EnterVehicleRequest, ClientMessage::EnterVehicleAbort}) {
            SeededMessage message = SeedMessage(id);
            bot->Send(message.id, message.payload);
        }
        static const SeededMessage s_Move = SeedMessage(ClientMessage::OnFootSync);
        // At 100 ms a step this is 0.3 to 1.5 seconds of movement.
        int steps = std::uniform_int_distribution<int>(3, 15)(m_Random);
        for (int i = 0; i < steps && !bot->IsClosed(); i++) {
            bot->Send(s_Move.id, s_Move.payload);
            bot->Pump(100);
            // Keeps the received messages from piling up; the key has been read from the welcome
            // by now.
            bot->ClearMessages();
        }
    }

    SessionEnd ChooseEnd() {
        // Counts welcomed sessions only, as failed joins never get here. The first bannedBots bots
        // are banned at the end of their second one, even when the run is already stopping.
        m_nSessions++;
        if (m_nIndex < m_pShared->config->bannedBots && m_nSessions == 2) {
            m_bWasBanned = true;
            return SessionEnd::Banned;
        }
        if (m_pShared->stop) {
            return SessionEnd::Close;
        }
        int pick = std::uniform_int_distribution<int>(0, 99)(m_Random);
        auto elapsed = Clock::now() - m_pShared->start;
        // With a run of 60000 ms the last client vanishes before 48000. A run shorter than the
        // cutoff makes the limit negative, and none vanishes.
        bool mayVanish =
            elapsed < std::chrono::milliseconds(m_pShared->config->runMs - kVanishCutoffMs);
        if (pick < 10 && mayVanish) {
            return SessionEnd::Vanish;
        }
        // Of a hundred picks 10 vanish, 35 quit, 30 close and 25 are kicked. Once vanishing is
        // ruled out, its 10 go to the quits.
        return pick < 45 ? SessionEnd::Quit : pick < 75 ? SessionEnd::Close : SessionEnd::Kicked;
    }

    void End(Bot* bot, const ChurnSession& session) {
        int slot = static_cast<int>(session.key & 0xFF);
        switch (session.end) {
            case SessionEnd::Quit:
                bot->Send(kQuitId, Bytes{1});
                bot->Disconnect();
                break;
            case SessionEnd::Close:
                bot->Disconnect();
                break;
            case SessionEnd::Vanish:
                // Nothing is sent; RunSession cuts the path afterwards.
                break;
            case SessionEnd::Kicked:
            case SessionEnd::Banned:
                m_pShared->requests->Ask(slot, session.end == SessionEnd::Banned);
                // The server's frame thread has to pick up the request and close the connection;
                // the bot keeps answering until then, or until the wait is over.
                bot->WaitForClose(kCloseWaitMs);
                break;
        }
    }

    // Takes the bot over and pumps it for the linger time. The path is closed only after the bot
    // is gone, so that its last packets still have a way out.
    void Retire(std::unique_ptr<Bot> bot, int path) {
        auto end = Clock::now() + std::chrono::milliseconds(kLingerMs);
        while (Clock::now() < end) {
            bot->Pump(20);
            bot->ClearMessages();
        }
        bot.reset();
        m_pShared->relay->ClosePath(path);
    }

    template <class F>
    void Note(F change) {
        // The change runs with the lock held, so it must be short and must not call Note again:
        // the mutex is not recursive.
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        change(m_pShared->report);
    }

    Shared* m_pShared;
    int m_nIndex;
    std::mt19937 m_Random;
    std::string m_Host;
    std::string m_Name;
    int m_nSessions = 0;
    // Set when the bot asks for its ban; m_bBanned follows when the server then refuses it.
    bool m_bWasBanned = false;
    bool m_bBanned = false;
};

// The connects and disconnects the hook plugin saw, taken out every frame
// so that its list of calls does not grow with the run.
void TakeEvents(ChurnReport* report) {
    // Needs no lock: the frame thread calls this during the run, and RunChurn only after joining
    // that thread.
    for (const HookCall& call : g_HookCalls) {
        if (call.event == kEventConnect || call.event == kEventDisconnect) {
            report->events.push_back(
                {call.event == kEventConnect, static_cast<int>(call.a), static_cast<int>(call.b)});
        }
    }
    g_HookCalls.clear();
}

// What the frame thread works with. RunChurn owns everything behind the pointers and joins the
// thread before it lets go of them.
struct Frames {
    PlayerServer* server;
    const ChurnConfig* config;
    ServerRequests* requests;
    ChurnReport* report;
    std::atomic<bool> stop{false};
};

void RunServerFrames(Frames* frames) {
    ChurnReport* report = frames->report;
    double totalMs = 0.0;
    auto nextSample = Clock::now();
    while (!frames->stop) {
        auto begin = Clock::now();
        frames->server->Server()->Process();
        // Times Process alone; requests, events, memory samples and the sleep are left out.
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        frames->requests->Carry();
        TakeEvents(report);
        totalMs += ms;
        report->frames++;
        report->maxFrameMs = std::max(report->maxFrameMs, ms);
        int sampleMs = frames->config->memorySampleMs;
        if (sampleMs > 0 && Clock::now() >= nextSample) {
            report->residentKb.push_back(ResidentKb());
            report->heapKb.push_back(HeapInUseKb());
            // Moves on from the planned time, not from now, so a slow frame does not shift later
            // samples. After a long stall the overdue ones are taken in the frames that follow.
            nextSample += std::chrono::milliseconds(sampleMs);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
    }
    // There may be no frame at all if the stop comes before the first one.
    report->meanFrameMs = report->frames > 0 ? totalMs / static_cast<double>(report->frames) : 0.0;
}

// The bots, each on a thread of its own, for the length of the run.
BotsReport RunBots(const ChurnConfig& config, int serverPort, ServerRequests* requests) {
    BotsReport report;
    LossyRelay relay(serverPort, config.link, config.seed);
    Shared shared;
    shared.config = &config;
    shared.relay = &relay;
    shared.requests = requests;
    shared.start = Clock::now();
    shared.report = &report;
    std::vector<std::unique_ptr<ChurnBot>> bots;
    std::vector<std::thread> threads;
    for (int i = 0; i < config.bots; i++) {
        bots.push_back(std::make_unique<ChurnBot>(&shared, i));
    }
    for (auto& bot : bots) {
        // Each thread holds a reference to an element of bots, so the vector is filled before the
        // first thread starts and must not grow afterwards.
        threads.emplace_back([&bot] { bot->Run(); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(config.runMs));
    shared.stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Read after the joins, so that the traffic of the lingering bots is counted too.
    report.relayed = relay.Relayed();
    report.lost = relay.Lost();
    report.duplicated = relay.Duplicated();
    return report;
}

static_assert(std::is_trivially_copyable_v<ChurnSession>, "sessions cross the pipe as bytes");

// A pipe may take only part of the data, hence the loop. A size of 0 succeeds without a write,
// which a report without sessions relies on.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        // 0 means that the other end was closed. This is how the parent notices a child that died
        // before its report was complete.
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The fixed head of the report on the pipe. Its last field says how many session records follow,
// so the reader knows how much to wait for.
struct BotsCounts {
    int refusedAsBanned;
    int unwelcomed;
    uint64_t relayed;
    uint64_t lost;
    uint64_t duplicated;
    uint64_t sessions;
};

bool WriteBotsReport(int fd, const BotsReport& report) {
    BotsCounts counts = {report.refusedAsBanned, report.unwelcomed,     report.relayed, report.lost,
                         report.duplicated,      report.sessions.size()};
    return WriteAll(fd, &counts, sizeof(counts)) &&
           WriteAll(fd, report.sessions.data(), report.sessions.size() * sizeof(ChurnSession));
}

bool ReadBotsReport(int fd, BotsReport* report) {
    BotsCounts counts;
    if (!ReadAll(fd, &counts, sizeof(counts))) {
        return false;
    }
    report->refusedAsBanned = counts.refusedAsBanned;
    report->unwelcomed = counts.unwelcomed;
    report->relayed = counts.relayed;
    report->lost = counts.lost;
    report->duplicated = counts.duplicated;
    // Sized before the read, which fills the records in place.
    report->sessions.resize(counts.sessions);
    return ReadAll(fd, report->sessions.data(), counts.sessions * sizeof(ChurnSession));
}

// The bots in a child process, forked while this process has no other
// thread: the server's resident memory is then its own, and not that of a
// hundred client threads with their allocator arenas as well.
class BotsProcess {
public:
    ~BotsProcess() {
        close(m_nPortFd);
        close(m_nReportFd);
    }

    bool Start(const ChurnConfig& config, ServerRequests* requests) {
        int port[2];
        int report[2];
        if (pipe2(port, O_CLOEXEC) != 0) {
            return false;
        }
        if (pipe2(report, O_CLOEXEC) != 0) {
            close(port[0]);
            close(port[1]);
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            // The child drops the ends it does not use. If it kept the write end of port, its own
            // read would never see the end when the parent goes away without sending one.
            close(port[1]);
            close(report[0]);
            int serverPort = 0;
            bool ran = ReadAll(port[0], &serverPort, sizeof(serverPort)) &&
                       WriteBotsReport(report[1], RunBots(config, serverPort, requests));
            // Leaves without running the exit handlers and static destructors that the child
            // inherited from the parent.
            _exit(ran ? 0 : 1);
        }
        close(port[0]);
        // Without this the parent would hold a write end of the report pipe itself and wait
        // forever for a child that died.
        close(report[1]);
        m_nPortFd = port[1];
        m_nReportFd = report[0];
        // After a failed fork the pid is -1; the two ends are stored all the same, so that the
        // destructor closes them.
        return m_pid > 0;
    }

    // Hands the bots the server's port and waits for their report; answers
    // what went wrong, empty when nothing did.
    std::string Run(int serverPort, BotsReport* report) {
        // The child has been waiting for this since the fork, which came before there was a server
        // or a port.
        if (!WriteAll(m_nPortFd, &serverPort, sizeof(serverPort))) {
            return "the bots' process did not take the server's port";
        }
        // Read before waitpid: a report larger than the pipe's buffer would block the child, and
        // waiting for its exit first would never end.
        bool read = ReadBotsReport(m_nReportFd, report);
        int status = 0;
        waitpid(m_pid, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return "the bots' process ended without its report (status " + std::to_string(status) +
                   ")";
        }
        return "";
    }

private:
    pid_t m_pid = -1;
    int m_nPortFd = -1;
    int m_nReportFd = -1;
};

// Frames until every player has left (vanished ones at the timeout).
void DrainPlayers(PlayerServer* server) {
    // A player who never leaves ends the wait here and shows up in playersLeft, so the run does
    // not hang.
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (server->Pool()->GetCount() > 0 && Clock::now() < deadline) {
        server->Server()->Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
    }
    server->RunFrames({}, 200);
}

}  // namespace

long HeapInUseKb() {
    struct mallinfo2 info = mallinfo2();
    // Blocks in use within the heap plus those mapped on their own, which mallinfo2 counts apart.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

long ResidentKb() {
    long kb = ResidentKbOf(getpid());
    // A failed reading becomes 0.
    return kb < 0 ? 0 : kb;
}

ChurnReport RunChurn(const ChurnConfig& config) {
    ChurnReport report;
    ServerRequests requests;
    BotsProcess process;
    // Comes after the requests pipe, which the child must inherit, and before the server.
    if (config.botsInOwnProcess && !process.Start(config, &requests)) {
        report.botsFault = "the bots' process could not be started";
        return report;
    }
    // Fewer than 50 bots get room for 50 players, 50 or more get room for 100.
    PlayerServer server(StoreFiles(),
                        "maxplayers " + std::to_string(config.bots < 50 ? 50 : 100) + "\n");
    // Cars for the bots to ask for, where they spawn.
    for (int i = 0; i < 5; i++) {
        // Made before the frame thread starts, while this thread may still use the server. The
        // five stand at x 0, 2, 4, 6 and 8.
        CurrentSlots()->CreateVehicle(130 + i, 0, 2.0f * i, 0.0f, 10.0f, 0.0f, 1, 2);
    }
    Frames frames;
    frames.server = &server;
    frames.config = &config;
    frames.requests = &requests;
    frames.report = &report;
    std::thread frameThread(RunServerFrames, &frames);
    int port = server.Server()->GetPort();
    BotsReport bots;
    if (config.botsInOwnProcess) {
        report.botsFault = process.Run(port, &bots);
    } else {
        bots = RunBots(config, port, &requests);
    }
    // Only now, as the bots need a running server until the last has left. After the join this
    // thread has the server to itself.
    frames.stop = true;
    frameThread.join();

    DrainPlayers(&server);
    report.playersLeft = server.Pool()->GetCount();
    for (int slot = 0; slot < kMaxConnectionSlots; slot++) {
        report.slotsInUse += server.Server()->GetJoinState(slot) != 0 ? 1 : 0;
    }
    // The frame thread is gone, so the disconnects seen while draining are collected here; without
    // them the slots would not pair up.
    TakeEvents(&report);
    // Replaces only the bots' part of the report; frames, events and memory samples stay.
    static_cast<BotsReport&>(report) = std::move(bots);
    return report;
}

std::vector<std::string> ChurnFaults(const ChurnReport& report) {
    std::vector<std::string> faults;
    if (!report.botsFault.empty()) {
        faults.push_back(report.botsFault);
    }
    // Sessions of each slot in the order they were welcomed; a slot is
    // only taken again once its last player left.
    std::map<int, std::vector<const ChurnSession*>> bySlot;
    std::set<uint32_t> keys;
    for (const ChurnSession& session : report.sessions) {
        // The insert fails for a key already seen; no two sessions of a run may share one.
        if (!keys.insert(session.key).second) {
            faults.push_back("key " + std::to_string(session.key) + " given twice");
        }
        bySlot[static_cast<int>(session.key & 0xFF)].push_back(&session);
    }
    for (auto& entry : bySlot) {
        // Sessions were noted as they ended, from many threads, so they are put in the order of
        // their welcomes to match the events.
        std::sort(
            entry.second.begin(), entry.second.end(),
            [](const ChurnSession* a, const ChurnSession* b) { return a->welcomed < b->welcomed; });
    }
    std::map<int, std::vector<ChurnEvent>> events;
    for (const ChurnEvent& event : report.events) {
        events[event.slot].push_back(event);
    }
    // Every connect has its one disconnect, also for a join whose welcome
    // the bot never saw.
    for (const auto& entry : events) {
        for (size_t i = 0; i < entry.second.size(); i++) {
            // Even positions must be connects and odd ones disconnects. An odd total is caught at
            // the first event, and a slot is reported once at most.
            if (entry.second[i].bConnect != (i % 2 == 0) || entry.second.size() % 2 != 0) {
                faults.push_back("slot " + std::to_string(entry.first) +
                                 ": connects and disconnects do not pair up");
                break;
            }
        }
    }
    for (auto& entry : bySlot) {
        const std::vector<ChurnEvent>& slotEvents = events[entry.first];
        std::string where = "slot " + std::to_string(entry.first);
        // Two sessions need four events. With another count the positions below would pair the
        // wrong ones or run past the end, so the slot is skipped after the report.
        if (slotEvents.size() != 2 * entry.second.size()) {
            faults.push_back(where + ": " + std::to_string(slotEvents.size()) + " events for " +
                             std::to_string(entry.second.size()) + " sessions");
            continue;
        }
        for (size_t i = 0; i < entry.second.size(); i++) {
            // Session 1 of a slot, its second, belongs to events 2 and 3.
            const ChurnEvent& connect = slotEvents[2 * i];
            const ChurnEvent& disconnect = slotEvents[2 * i + 1];
            int expected = ExpectedReason(entry.second[i]->end);
            if (!connect.bConnect || disconnect.bConnect || disconnect.reason != expected) {
                faults.push_back(where + " session " + std::to_string(i) + " (" +
                                 EndName(entry.second[i]->end) + "): disconnect reason " +
                                 std::to_string(disconnect.reason) + ", expected " +
                                 std::to_string(expected));
            }
        }
    }
    if (report.playersLeft != 0 || report.slotsInUse != 0) {
        faults.push_back(std::to_string(report.playersLeft) + " players and " +
                         std::to_string(report.slotsInUse) + " slots left at the end");
    }
    return faults;
}

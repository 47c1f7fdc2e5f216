// Load driver for on-foot sync: N bots join the real server binary on
// 127.0.0.1, spawn, stand close together (or spread over the map) and each
// report on-foot state at 33 Hz. Over a measuring window it prints the
// server's frame times per profiling section, the messages and bytes in and
// out, the server's CPU share and its resident memory.
//
// With --vehicles V the script plugin creates V cars among the bots (the
// first D of them, with --drivers D, beside the first D bots), and those
// bots enter their car and report as its driver instead, at the same rate.
//
//   bench_sync_load [--bots 10,50,100] [--seconds 30] [--layout both|clustered|spread]
//                   [--vehicles 0] [--drivers 0]
//
// Bytes are counted as whole messages (id and payload) at the bots; the
// transport's own headers and acknowledgements are not in them.
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/sync/load_figures.h"
#include "server/core/frame_log.h"
#include "server/core/server.h"
#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/bot/seat_payloads.h"
#include "tests/bot/sync_bot.h"
#include "tests/e2e/script_server.h"
#include "tests/e2e/server_process.h"

namespace {

typedef std::chrono::steady_clock Clock;

const int kTimeoutMs = 10000;
const int kSpawnWaitMs = 3000;
const int kSyncHz = 33;
// The load runs this long before the first reading, which keeps start-up work out of the window.
const int kWarmUpMs = 3000;
const int kWorkerThreads = 4;
const float kClusterRadius = 25.0f;  // every two bots within 50 units

// The defaults make six runs: three bot counts in each of two layouts.
struct Options {
    std::vector<int> botCounts = {10, 50, 100};
    int seconds = 30;
    std::vector<bool> clusteredRuns = {true, false};
    int vehicles = 0;
    int drivers = 0;
};

// What the bots sent (the server's intake) and received (its output).
struct Tally {
    std::atomic<uint64_t> nSent{0};
    std::atomic<uint64_t> nSentBytes{0};
    std::atomic<uint64_t> nReceived{0};
    std::atomic<uint64_t> nReceivedBytes{0};
    std::atomic<uint64_t> nRelays{0};
    std::atomic<uint64_t> nFarPositions{0};
    // Each assignment to an atomic yields the plain value 0, which is what lets the chain compile.
    // The counters are cleared one after another, and the workers may be counting meanwhile.
    void Reset() { nSent = nSentBytes = nReceived = nReceivedBytes = nRelays = nFarPositions = 0; }
};

struct LoadBot {
    Bot bot;
    CVector position;
    // Goes into the bot's next on-foot payload; Drain refreshes it from what arrived.
    uint32_t nAcked = 0;
    // The car the bot drives; 0 on foot.
    uint16_t nVehicleId = 0;
};

// The bot keeps its place while the heading climbs in steps of 0.01 up to 6.27 and starts over:
// frame 700 gives 700 % 628 = 72, a heading of 0.72.
Bytes OnFootPayload(const LoadBot& load, uint32_t frame) {
    OnFootSyncRecord record = StandingRecord(load.position);
    record.fHeading = static_cast<float>(frame % 628) / 100.0f;
    record.vSpeed = CVector(0.1f, 0.0f, 0.0f);
    return OnFootSyncPayload(load.nAcked, record);
}

// Takes no frame number: the record is built from the bot's position, its car id and fixed values.
Bytes DriverPayload(const LoadBot& load) {
    DriverSyncRecord driver = {0, load.nVehicleId, 0, 100, 0, 0};
    VehicleSyncRecord vehicle = EmptyVehicleSyncRecord();
    vehicle.afPosition[0] = load.position.x;
    vehicle.afPosition[1] = load.position.y;
    vehicle.afPosition[2] = load.position.z;
    vehicle.afSpeed[0] = 0.1f;
    vehicle.fHealth = 1000.0f;
    return DriverSyncPayload(driver, vehicle);
}

// Takes in what arrived, counts it and forgets it, so that memory stays flat.
void Drain(LoadBot* load, Tally* tally) {
    load->bot.Pump(0);
    for (const BotMessage& m : load->bot.Messages()) {
        tally->nReceived++;
        tally->nReceivedBytes += 1 + m.payload.size();
        // Each comparison adds 1 or 0, so the counters need no branches.
        tally->nRelays += m.id == 147 || m.id == 149;
        tally->nFarPositions += m.id == 197;
    }
    // Must come before ClearMessages, since the sequence is taken from the messages about to be
    // dropped.
    load->nAcked = HighestSequence(load->bot.Messages(), load->nAcked);
    load->bot.ClearMessages();
}

// Clustered bots lie at most 25 from the origin, so two on opposite sides are at most 50 apart.
// The radius is drawn evenly rather than the area, which makes the middle denser than the rim. The
// draws come from the run's single generator, so an added draw shifts the positions drawn after
// it.
CVector PlaceBot(std::mt19937* random, bool clustered) {
    if (clustered) {
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        std::uniform_real_distribution<float> radius(0.0f, kClusterRadius);
        float a = angle(*random);
        float r = radius(*random);
        return CVector(r * std::cos(a), r * std::sin(a), 10.0f);
    }
    std::uniform_real_distribution<float> x(-2300.0f, 1500.0f);
    std::uniform_real_distribution<float> y(-1900.0f, 1900.0f);
    return CVector(x(*random), y(*random), 10.0f);
}

// Succeeds only once message 174 arrives after the name was sent. The index keeps the names apart.
// Connecting and waiting each get the full timeout.
bool Join(LoadBot* load, int port, int index) {
    if (!load->bot.Connect(port, "", kTimeoutMs)) {
        return false;
    }
    load->bot.Join("Load" + std::to_string(index));
    return load->bot.WaitFor(174, kTimeoutMs).has_value();
}

// Answers how many bots were granted their spawn; once one was not, the
// others are not waited for.
int SpawnAll(std::vector<std::unique_ptr<LoadBot>>* bots) {
    int granted = 0;
    bool refused = false;
    for (auto& load : *bots) {
        // After a refusal the wait is 0 but the call is still made, so a later bot can still count
        // as spawned. With full waits, 100 refused bots could hold up the run for 100 * 3 s = 300
        // s.
        bool spawned = SpawnBot(&load->bot, refused ? 0 : kSpawnWaitMs);
        granted += spawned;
        refused = refused || !spawned;
        // Traffic from before the measurement goes into a throwaway tally.
        Tally ignored;
        Drain(load.get(), &ignored);
    }
    return granted;
}

// Sends for the bots from four threads while the caller measures. Each bot belongs to one thread,
// so bots need no lock; the threads share only the atomic tally and the stop flag. The bot list
// must not change between Start and Stop, and Stop must run before the object is destroyed,
// because destroying a std::thread that is still joinable ends the program.
class SyncLoad {
public:
    SyncLoad(ServerProcess* server, std::vector<std::unique_ptr<LoadBot>>* bots)
        : m_pServer(server), m_pBots(bots) {}

    void Start() {
        for (int t = 0; t < kWorkerThreads; t++) {
            // The workers hold a pointer to this object, so it must stay in place until they are
            // joined.
            m_Workers.emplace_back(&SyncLoad::Work, this, t);
        }
    }
    // The flag is looked at once per round, so joining can take the rest of a round and its sleep.
    void Stop() {
        m_bStop = true;
        for (std::thread& worker : m_Workers) {
            worker.join();
        }
    }
    Tally* GetTally() { return &m_Tally; }

private:
    // Thread t serves bots t, t + 4, t + 8 and so on: with 10 bots, thread 1 has bots 1, 5 and 9.
    // Each round sends one report per bot and drains that bot straight away, so its message list
    // does not grow.
    void Work(int thread) {
        // Whole microseconds: 1000000 / 33 = 30303.
        auto period = std::chrono::microseconds(1000000 / kSyncHz);
        Clock::time_point next = Clock::now();
        for (uint32_t frame = 0; !m_bStop; frame++) {
            for (size_t i = static_cast<size_t>(thread); i < m_pBots->size(); i += kWorkerThreads) {
                LoadBot* load = (*m_pBots)[i].get();
                // Seats are handed out before Start, so this does not change while the workers
                // run.
                bool driving = load->nVehicleId != 0;
                Bytes payload = driving ? DriverPayload(*load) : OnFootPayload(*load, frame);
                load->bot.Send(ClientMessageId(driving ? ClientMessage::DriverSync
                                                       : ClientMessage::OnFootSync),
                               payload);
                m_Tally.nSent++;
                m_Tally.nSentBytes += 1 + payload.size();
                Drain(load, &m_Tally);
            }
            // The deadline advances from the previous deadline, not from the current time, so the
            // work in a round does not lower the rate. After a late round the sleep returns at
            // once until the schedule is caught up.
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    ServerProcess* m_pServer;
    std::vector<std::unique_ptr<LoadBot>>* m_pBots;
    std::vector<std::thread> m_Workers;
    std::atomic<bool> m_bStop{false};
    Tally m_Tally;
};

void PrintFrames(const std::vector<std::vector<uint64_t>>& columns) {
    std::printf("  frames in the window: %zu\n", columns.empty() ? size_t(0) : columns[0].size());
    std::printf("  %-28s %8s %8s %8s\n", "section (us)", "p50", "p99", "max");
    for (size_t c = 0; c < columns.size(); c++) {
        // Column 0 has no entry in the name table, so column c takes name c - 1.
        const char* name = c == 0 ? "whole frame" : g_szProfileSectionNames[c - 1];
        if (c > 0 && std::strcmp(name, "unused") == 0) {
            continue;
        }
        Percentiles p = SummariseSamples(columns[c]);
        std::printf("  %-28s %8llu %8llu %8llu\n", name, static_cast<unsigned long long>(p.nP50),
                    static_cast<unsigned long long>(p.nP99),
                    static_cast<unsigned long long>(p.nMax));
    }
}

// Directions are the server's: what the bots sent is its intake, what they received its output.
// Relays per bot are an average over the requested bot count, including bots that failed to join.
void PrintTraffic(const Tally& t, double seconds, int bots) {
    std::printf("  in:  %10.0f msg/s %12.0f B/s\n", t.nSent / seconds, t.nSentBytes / seconds);
    std::printf("  out: %10.0f msg/s %12.0f B/s  (%.0f B/s per player)\n", t.nReceived / seconds,
                t.nReceivedBytes / seconds, t.nReceivedBytes / seconds / bots);
    std::printf(
        "  on-foot and driver relays received: %.0f/s (%.0f per bot per s); far positions: "
        "%.1f/s\n",
        t.nRelays / seconds, t.nRelays / seconds / bots, t.nFarPositions / seconds);
}

// The cars: the first `drivers` beside the first bots, the others placed
// as the bots are. Answers the ids in order; a refused one is 0.
std::vector<int> CreateVehicles(ScriptServer* script,
                                const std::vector<std::unique_ptr<LoadBot>>& bots, int count,
                                int drivers, std::mt19937* random, bool clustered) {
    std::vector<std::string> commands;
    for (int i = 0; i < count; i++) {
        // A driver's car goes 2 units along x from its bot, close enough to ask for a seat. Cars
        // beyond the drivers, or beyond the bots, get a random place.
        CVector at = i < drivers && i < static_cast<int>(bots.size()) ? bots[i]->position
                                                                      : PlaceBot(random, clustered);
        char command[128];
        std::snprintf(command, sizeof(command), "CreateVehicle 130 1 %g %g %g 0 1 2",
                      static_cast<double>(at.x + 2.0f), static_cast<double>(at.y),
                      static_cast<double>(at.z));
        commands.push_back(command);
    }
    std::vector<int> ids;
    // Sends at most 100 commands per frame: 250 cars go as 100, 100 and 50. The results are
    // appended batch by batch, which keeps ids in the order of the commands.
    for (size_t first = 0; first < commands.size(); first += 100) {
        size_t end = std::min(commands.size(), first + 100);
        std::vector<std::string> batch(commands.begin() + first, commands.begin() + end);
        for (const std::string& result : script->RunInOneFrame(batch)) {
            ids.push_back(std::atoi(result.c_str()));
        }
    }
    return ids;
}

// Every bot reports where it stands, so that the cars made beside the
// drivers stream in for them; then each driver asks for its car's driver
// seat. Answers how many were granted; their first record seats them.
int SeatDrivers(ScriptServer* script, std::vector<std::unique_ptr<LoadBot>>* bots, int vehicles,
                int drivers, std::mt19937* random, bool clustered) {
    Tally ignored;
    for (auto& load : *bots) {
        load->bot.Send(ClientMessageId(ClientMessage::OnFootSync), OnFootPayload(*load, 0));
    }
    // Gives the server half a second to handle the positions before cars are made beside them.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto& load : *bots) {
        Drain(load.get(), &ignored);
    }
    std::vector<int> ids = CreateVehicles(script, *bots, vehicles, drivers, random, clustered);
    int seated = 0;
    for (int i = 0; i < drivers && i < static_cast<int>(bots->size()); i++) {
        LoadBot* load = (*bots)[i].get();
        // ParseOptions keeps drivers at or below vehicles, so index i refers to a car that was
        // asked for.
        uint16_t id = static_cast<uint16_t>(ids[i]);
        load->bot.Send(ClientMessageId(ClientMessage::EnterVehicleRequest),
                       EnterRequestPayload(id, 15, 1, 18));
        if (load->bot.WaitFor(162, kTimeoutMs)) {
            // Set only on the grant, message 162. A bot without it keeps 0, and the workers go on
            // reporting it on foot.
            load->nVehicleId = id;
            seated++;
        }
        Drain(load, &ignored);
    }
    return seated;
}

// One complete run with a server of its own: start it, join and spawn the bots, seat drivers, warm
// up, measure, print, shut down. Only a server that does not start makes it fail; bots that do not
// join or spawn show up in the printed counts alone.
bool RunOnce(int botCount, bool clustered, int seconds, int vehicles, int drivers) {
    std::printf("sync load: %d bots, %s, %d Hz, %d s", botCount,
                clustered ? "within 50 units" : "spread over the map", kSyncHz, seconds);
    // Without vehicles the format is a bare newline, and printf ignores the surplus arguments.
    std::printf(vehicles > 0 ? ", %d vehicles, %d driving\n" : "\n", vehicles, drivers);
    // The script plugin only where cars are made: it reads its command file
    // every frame, which the plain runs should not pay for.
    std::unique_ptr<ServerProcess> plain;
    std::unique_ptr<ScriptServer> script;
    if (vehicles > 0) {
        script = std::make_unique<ScriptServer>("maxplayers 100\n");
    } else {
        plain = std::make_unique<ServerProcess>();
        plain->WriteFile("server.cfg", "maxplayers 100\n");
    }
    // Exactly one of the two pointers is set, and the rest of the run uses this reference to
    // whichever it is.
    ServerProcess& server = script != nullptr ? script->Process() : *plain;
    int port = script != nullptr ? script->Port() : ServerProcess::FindFreeUdpPort();
    std::string frameLog = server.Folder() + "/frames.log";
    // Has to be in the environment before Start, so that the new process can inherit it. The last
    // argument overwrites the value of the run before.
    setenv(kFrameLogVariable, frameLog.c_str(), 1);
    if (!server.Start({"-port", std::to_string(port)}) ||
        !server.WaitForOutput(" Port: " + std::to_string(port) + "\n", kTimeoutMs)) {
        std::printf("  the server did not start\n");
        return false;
    }
    // A fixed seed per count and layout repeats the same places: 10 bots use seed 10 clustered and
    // 70 spread.
    std::mt19937 random(static_cast<unsigned>(botCount) * (clustered ? 1u : 7u));
    std::vector<std::unique_ptr<LoadBot>> bots;
    int joined = 0;
    for (int i = 0; i < botCount; i++) {
        bots.push_back(std::make_unique<LoadBot>());
        bots.back()->position = PlaceBot(&random, clustered);
        // A bot that failed to join stays in the list, so list positions still match the order of
        // creation.
        joined += Join(bots.back().get(), port, i);
    }
    int spawned = SpawnAll(&bots);
    std::printf("  %d of %d bots joined, %d spawned\n", joined, botCount, spawned);
    if (script != nullptr) {
        int seated = SeatDrivers(script.get(), &bots, vehicles, drivers, &random, clustered);
        std::printf("  %d of %d drivers granted their car\n", seated, drivers);
    }

    SyncLoad load(&server, &bots);
    load.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpMs));
    FrameLogReader frames(frameLog);
    // Lines logged during joining and warm-up lie before this index and are left out of the frame
    // figures.
    size_t firstFrame = frames.CountLines();
    double cpuStart = ReadProcessCpuSeconds(server.GetPid());
    load.GetTally()->Reset();
    Clock::time_point windowStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpuEnd = ReadProcessCpuSeconds(server.GetPid());
    // Rates are divided by the time that really passed, as a sleep may last longer than asked.
    double window = std::chrono::duration<double>(Clock::now() - windowStart).count();
    size_t endFrame = frames.CountLines();
    // Read before Stop, so that it shows the server still under load.
    uint64_t residentKiB = ReadResidentKiB(server.GetPid());
    // The workers use the bots and the tally, so they are joined before the tally is printed and
    // the bots are destroyed.
    load.Stop();

    PrintFrames(frames.ReadColumns(firstFrame, endFrame));
    PrintTraffic(*load.GetTally(), window, botCount);
    // CPU seconds over wall seconds: 6 s of CPU in a 30 s window print as 20.0%. A server busy on
    // several threads can pass 100%.
    std::printf("  server CPU: %.1f%% of one core; resident memory: %llu KiB\n\n",
                100.0 * (cpuEnd - cpuStart) / window, static_cast<unsigned long long>(residentKiB));
    bots.clear();
    server.SendSignal(SIGINT);
    server.WaitForExit(kTimeoutMs);
    return true;
}

// Entries that are not numbers from 1 to 100 are dropped without a message, so "10,0,abc,200"
// leaves just 10. The upper bound equals the maxplayers value the server is given.
std::vector<int> ParseCounts(const std::string& text) {
    std::vector<int> counts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int n = std::atoi(item.c_str());
        if (n > 0 && n <= 100) {
            counts.push_back(n);
        }
    }
    return counts;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    // Options come in pairs of name and value. A name left without a value ends the loop unread
    // and is caught below by the parity of argc.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--bots") {
            options->botCounts = ParseCounts(value);
        } else if (name == "--seconds") {
            options->seconds = std::atoi(value.c_str());
        } else if (name == "--vehicles") {
            options->vehicles = std::atoi(value.c_str());
        } else if (name == "--drivers") {
            options->drivers = std::atoi(value.c_str());
        } else if (name == "--layout" && value != "both") {
            options->clusteredRuns = {value == "clustered"};
        } else {
            return false;
        }
    }
    // Drivers may not outnumber vehicles, which SeatDrivers relies on when it indexes the ids.
    bool vehiclesFit = options->vehicles >= 0 && options->vehicles <= 1000 &&
                       options->drivers >= 0 && options->drivers <= options->vehicles;
    return !options->botCounts.empty() && options->seconds > 0 && vehiclesFit && argc % 2 == 1;
}

}  // namespace

// Exits with 2 for bad options, 1 if a run failed and 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s [--bots 10,50,100] [--seconds 30] "
                     "[--layout both|clustered|spread] [--vehicles 0] [--drivers 0]\n",
                     argv[0]);
        return 2;
    }
    bool ok = true;
    for (bool clustered : options.clusteredRuns) {
        for (int bots : options.botCounts) {
            // RunOnce stands left of the && so that a failed run does not keep the later ones from
            // running.
            ok = RunOnce(bots, clustered, options.seconds, options.vehicles, options.drivers) && ok;
        }
    }
    return ok ? 0 : 1;
}

#include "tests/hardening/hostile_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "server/net/client_messages.h"
#include "tests/bot/process_memory.h"

namespace {

typedef std::chrono::steady_clock Clock;

constexpr int kTimeoutMs = 5000;
constexpr int kPollMs = 50;
constexpr int kProbePeriodMs = 50;
// Answers and memory are still watched this long after the attack stops.
constexpr int kGraceMs = 1000;
constexpr int kSampleMs = 20;

// Client messages.
constexpr int kClassRequest = ClientMessageId(ClientMessage::ClassRequest);
constexpr int kSpawnRequest = ClientMessageId(ClientMessage::SpawnRequest);
constexpr int kSpawnDone = ClientMessageId(ClientMessage::SpawnDone);
constexpr int kFileRequest = ClientMessageId(ClientMessage::FileRequest);

// Server messages.
constexpr int kWelcome = 174;
constexpr int kSelectionReply = 177;
constexpr int kForceSpawn = 181;

// Samples the resident memory of the process into the watch until told to
// stop.
void SampleMemory(pid_t pid, const std::atomic<bool>& stop, ServerWatch* watch) {
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
        long kb = ResidentKbOf(pid);
        watch->peakKb = std::max(watch->peakKb, kb);
        watch->endKb = kb;
    }
}

}  // namespace

long CountLines(const std::string& text) {
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

long CountLinesWith(const std::string& text, const std::string& what) {
    long lines = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        lines++;
    }
    return lines;
}

HostileServer::HostileServer(const std::string& extraConfig,
                             const std::vector<std::pair<std::string, std::string>>& files)
    : m_Server(extraConfig) {
    for (const auto& file : files) {
        m_Server.Process().WriteFile(file.first, file.second);
    }
}

std::string HostileServer::Start() {
    if (!m_Server.Start()) {
        return "the server did not start";
    }
    if (!JoinAndSpawn(&m_Honest, "Honest", kHonestId)) {
        return "the honest client did not join and spawn";
    }
    return "";
}

long HostileServer::ResidentKb() {
    return ResidentKbOf(m_Server.Process().GetPid());
}

std::string HostileServer::LogSince(size_t offset) {
    std::string log = Log();
    return offset < log.size() ? log.substr(offset) : "";
}

bool HostileServer::Join(Bot* bot, const std::string& name) {
    if (!bot->Connect(Port())) {
        return false;
    }
    bot->Join(name);
    return bot->WaitFor(kWelcome, kTimeoutMs).has_value();
}

bool HostileServer::JoinAndSpawn(Bot* bot, const std::string& name, int id) {
    if (!Join(bot, name)) {
        return false;
    }
    bot->Send(kFileRequest, Bytes{0, 0, 0});
    bot->Send(kClassRequest, {1});
    if (!bot->WaitFor(kSelectionReply, kTimeoutMs)) {
        return false;
    }
    bot->Send(kSpawnRequest);
    if (!bot->WaitFor(kForceSpawn, kTimeoutMs)) {
        return false;
    }
    bot->Send(kSpawnDone);
    return WaitUntil("IsPlayerSpawned " + std::to_string(id), "1");
}

bool HostileServer::WaitUntil(const std::string& command, const std::string& result) {
    for (int waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        if (m_Server.Run(command) == result) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
}

int HostileServer::Disconnects() {
    int n = 0;
    for (const std::string& event : m_Server.Events()) {
        n += event.rfind("event 5 ", 0) == 0 ? 1 : 0;
    }
    return n;
}

ServerWatch HostileServer::Watch(const std::function<void()>& attack) {
    ServerWatch watch;
    long linesBefore = CountLines(Log());
    watch.startKb = watch.peakKb = watch.endKb = ResidentKb();
    std::atomic<bool> stopProbe{false};
    std::atomic<bool> stopSampling{false};
    std::thread probe(
        [&] { watch.probes = RunScoreProbe(&m_Honest, kProbePeriodMs, kGraceMs, stopProbe); });
    std::thread sampler([&] { SampleMemory(m_Server.Process().GetPid(), stopSampling, &watch); });
    attack();
    stopProbe = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kGraceMs));
    stopSampling = true;
    sampler.join();
    probe.join();
    watch.lines = CountLines(Log()) - linesBefore;
    return watch;
}

#include "tests/hardening/hostile_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "server/net/client_messages.h"
#include "tests/bot/process_memory.h"
#include "tests/bot/text_count.h"

namespace {

typedef std::chrono::steady_clock Clock;

constexpr int kTimeoutMs = 5000;
constexpr int kProbePeriodMs = 50;
// Answers and memory are still watched this long after the attack stops.
constexpr int kGraceMs = 1000;
constexpr int kSampleMs = 20;

// Client messages.
constexpr int kFileRequest = ClientMessageId(ClientMessage::FileRequest);

// Server messages.
constexpr int kWelcome = 174;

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
    return m_Server.Spawn(bot, id);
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
    long linesBefore = static_cast<long>(CountLines(Log()));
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
    watch.lines = static_cast<long>(CountLines(Log())) - linesBefore;
    return watch;
}

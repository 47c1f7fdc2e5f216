#include "tests/hardening/download_flood.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "server/net/client_messages.h"
#include "tests/bot/process_memory.h"
#include "tests/bot/sync_bot.h"
#include "tests/e2e/game_server.h"
#include "transport/sha1.h"

namespace {

constexpr int kFileRequest = ClientMessageId(ClientMessage::FileRequest);
constexpr int kProbePeriodMs = 50;
// Answers and memory are still watched this long after the flood stops.
constexpr int kGraceMs = 1000;
constexpr int kSampleMs = 20;

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    return s;
}

Bytes DigestOf(const std::string& content) {
    RakNet::CSHA1 sha;
    sha.Update(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    sha.Final();
    return Bytes(sha.GetHash(), sha.GetHash() + RakNet::CSHA1::kDigestBytes);
}

long CountLines(const std::string& text) {
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

DownloadFlood::DownloadFlood() : m_File(Pattern(kFileBytes)) {
    m_pServer = std::make_unique<GameServer>(
        "", std::vector<std::pair<std::string, std::string>>{{"store/big.bin", m_File}});
    if (!m_pServer->Started()) {
        m_Fault = "the server did not start";
        return;
    }
    if (!JoinAs(&m_Honest, m_pServer.get(), "Honest")) {
        m_Fault = "the honest client did not join";
        return;
    }
    // It has every file, so it may spawn.
    m_Honest.Send(kFileRequest, Bytes{0, 0, 0});
    if (!SpawnBot(&m_Honest, kE2eTimeoutMs)) {
        m_Fault = "the honest client did not spawn";
        return;
    }
    if (!JoinAs(&m_Attacker, m_pServer.get(), "Flooder")) {
        m_Fault = "the flooding client did not join";
        return;
    }
    m_pFlood = std::make_unique<FileRequestFlood>(&m_Attacker);
}

DownloadFlood::~DownloadFlood() {
    m_pFlood.reset();
}

long DownloadFlood::ResidentKb() const {
    return ResidentKbOf(m_pServer->Process().GetPid());
}

DownloadFloodResult DownloadFlood::Run(const DownloadFloodPhase& phase) {
    DownloadFloodResult result;
    if (!m_Fault.empty()) {
        return result;
    }
    long linesBefore = CountLines(m_pServer->Process().Output());
    result.startKb = result.peakKb = result.endKb = ResidentKb();
    FileFloodPlan plan;
    plan.digest = DigestOf(m_File);
    plan.requestsPerSecond = phase.requestsPerSecond;
    plan.countZeroPerSecond = phase.countZeroPerSecond;
    plan.forgeAcks = phase.forgeAcks;
    plan.runMs = phase.runMs;

    std::thread flood([&] { result.flood = m_pFlood->Run(plan); });
    std::thread probe(
        [&] { result.probes = RunScoreProbe(&m_Honest, phase.runMs, kProbePeriodMs, kGraceMs); });
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(phase.runMs + kGraceMs);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
        long kb = ResidentKb();
        result.peakKb = std::max(result.peakKb, kb);
        result.endKb = kb;
    }
    flood.join();
    probe.join();
    result.lines = CountLines(m_pServer->Process().Output()) - linesBefore;
    return result;
}

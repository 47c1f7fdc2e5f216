// One joined client floods the real server with requests for a 3 MiB store
// file while an honest client, joined and spawned, asks for the score list
// every 50 ms; the server's resident memory is read from outside all the
// while. The test runs short phases of it, the driver under bench/downloads
// phases as long as the attack was seen.
#pragma once

#include <memory>
#include <string>

#include "tests/bot/bot.h"
#include "tests/bot/file_request_flood.h"
#include "tests/bot/score_probe.h"

class GameServer;

struct DownloadFloodPhase {
    int runMs = 4000;
    int requestsPerSecond = 2000;
    int countZeroPerSecond = 0;
    bool forgeAcks = false;
};

struct DownloadFloodResult {
    // The server's VmRSS in kB when the phase began, the highest seen while
    // it ran and for a second after, and the last of those samples.
    long startKb = 0;
    long peakKb = 0;
    long endKb = 0;
    ScoreProbeReport probes;
    FileFloodReport flood;
    // Lines the server wrote to its console (and log) meanwhile.
    long lines = 0;
};

class DownloadFlood {
public:
    static constexpr unsigned int kFileBytes = 3u * 1024u * 1024u;

    // Starts the server with the store file and joins both clients; the
    // honest one says it has every file and spawns.
    DownloadFlood();
    ~DownloadFlood();
    DownloadFlood(const DownloadFlood&) = delete;
    DownloadFlood& operator=(const DownloadFlood&) = delete;

    // Empty when both clients are in; else what failed.
    const std::string& Fault() const { return m_Fault; }
    long ResidentKb() const;
    DownloadFloodResult Run(const DownloadFloodPhase& phase);

private:
    std::unique_ptr<GameServer> m_pServer;
    std::string m_File;
    Bot m_Honest;
    Bot m_Attacker;
    std::unique_ptr<FileRequestFlood> m_pFlood;
    std::string m_Fault;
};

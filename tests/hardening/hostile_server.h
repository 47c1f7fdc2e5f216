// The real server binary under a hostile client's attack, and what an honest
// player sees meanwhile: the server runs with the script plugin of the
// tests (so that an attack can make a car and see who stands where), an
// honest client is joined and spawned before any attack, and while one
// runs that client asks for the score list every 50 ms, the server's
// resident memory is read from outside and the lines of its log counted.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/bot/bot.h"
#include "tests/bot/score_probe.h"
#include "tests/e2e/script_server.h"

// What one attack did to the server and to the honest client.
struct ServerWatch {
    // The server's VmRSS in kB when the attack began, the highest seen
    // while it ran and for a second after, and the last of those samples.
    long startKb = 0;
    long peakKb = 0;
    long endKb = 0;
    // Lines the server wrote to "server_log.txt" meanwhile.
    long lines = 0;
    ScoreProbeReport probes;
};

class HostileServer {
public:
    // The player id the honest client joins as: it is the first.
    static constexpr int kHonestId = 0;

    // extraConfig adds server.cfg lines; the files are placed in the
    // server's working folder before it starts.
    explicit HostileServer(const std::string& extraConfig = "",
                           const std::vector<std::pair<std::string, std::string>>& files = {});
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // Starts the server, then joins and spawns the honest client. Empty when
    // both went well; else what failed.
    std::string Start();

    int Port() const { return m_Server.Port(); }
    ScriptServer& Script() { return m_Server; }
    long ResidentKb();
    std::string Log() { return m_Server.Process().ReadLog(); }
    // What the log gained since it was offset bytes long.
    std::string LogSince(size_t offset);

    // Connects the bot and joins it as name; true once it is welcomed.
    bool Join(Bot* bot, const std::string& name);

    // Joins the bot as name and spawns it with the first class; true once
    // the server has player id spawned. A client that says it has every
    // store file first, as a game does once its downloads are done.
    bool JoinAndSpawn(Bot* bot, const std::string& name, int id);
    // How many players the server has seen leave so far.
    int Disconnects();

    // Runs attack on the calling thread while the honest client probes and
    // the server's memory is sampled, then a second more of both.
    ServerWatch Watch(const std::function<void()>& attack);

private:
    ScriptServer m_Server;
    Bot m_Honest;
};

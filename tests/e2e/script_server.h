// The real server binary with the script plugin, which runs the slot calls a
// test hands it (see tests/plugins/script_plugin.cpp) and records their
// answers and the events a test watches for.
#pragma once

#include <string>
#include <vector>

#include "tests/bot/bot.h"
#include "tests/e2e/server_process.h"

class ScriptServer {
public:
    // The script plugin is the only plugin; extraConfig adds server.cfg lines.
    explicit ScriptServer(const std::string& extraConfig = "");
    ~ScriptServer();

    // Starts the server and waits until it runs.
    bool Start();
    int Port() const { return m_nPort; }

    // Runs one slot call, "<slot name> <argument>...", and answers its
    // result as the plugin wrote it ("timeout" when none came).
    std::string Run(const std::string& command);
    // Runs the calls in one frame, in order; answers their results.
    std::vector<std::string> RunInOneFrame(const std::vector<std::string>& commands);

    // Every line the plugin wrote so far, and the events ("event ...") alone.
    std::vector<std::string> Lines() const;
    std::vector<std::string> Events() const;
    // Waits until the plugin wrote the line.
    bool WaitForLine(const std::string& line);
    // Runs the slot call until it answers result, for up to 5 s.
    bool WaitUntil(const std::string& command, const std::string& result);
    // Spawns the joined bot, player id, with the first class: asks for the
    // class, then to spawn, says it has spawned; true once the server has
    // the player spawned.
    bool Spawn(Bot* bot, int id);

    ServerProcess& Process() { return m_server; }

private:
    std::string WaitForResult(int line);

    ServerProcess m_server;
    int m_nPort = 0;
    int m_nCommands = 0;
};

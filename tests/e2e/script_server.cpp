/*
 * Runs test commands inside a live server by way of two files in its working folder: commands are
 * appended to commands.txt, and answers are polled from script.txt. Command and answer are paired
 * by number alone, through a counter that grows with each command sent. The constructor lays out
 * the folder, and Start must succeed before a command can be answered. Waiting is done by sleeping
 * and rereading the whole output file.
 */
#include "tests/e2e/script_server.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "server/net/client_messages.h"
#include "tests/e2e/plugin_server.h"

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kPollMs = 5;
// A slot call is run again this often, for this long, until it answers as
// awaited; a bot waits this long for each answer of the spawn road.
constexpr int kUntilPollMs = 50;
constexpr int kUntilMs = 5000;

// Client messages.
constexpr int kClassRequest = ClientMessageId(ClientMessage::ClassRequest);
constexpr int kSpawnRequest = ClientMessageId(ClientMessage::SpawnRequest);
constexpr int kSpawnDone = ClientMessageId(ClientMessage::SpawnDone);

// Server messages.
constexpr int kSelectionReply = 177;
constexpr int kForceSpawn = 181;

}  // namespace

ScriptServer::ScriptServer(const std::string& extraConfig) {
    m_nPort = ServerProcess::FindFreeUdpPort();
    m_server.MakeFolder("plugins");
    m_server.WriteFile("plugins/script.dll", ReadBinary(ZORV_SCRIPT_PLUGIN));
    m_server.WriteFile("server.cfg", "plugins script\n" + extraConfig);
    m_server.WriteFile("commands.txt", "");
}

ScriptServer::~ScriptServer() {
    // SIGINT lets the server end by itself before the destructor of m_server would kill it.
    if (m_server.IsRunning()) {
        m_server.SendSignal(SIGINT);
        m_server.WaitForExit(kTimeoutMs);
    }
}

bool ScriptServer::Start() {
    return m_server.Start({"-port", std::to_string(m_nPort)}) &&
           m_server.WaitForOutput("** Started ZORV 0.4 Server **", kTimeoutMs);
}

std::string ScriptServer::Run(const std::string& command) {
    return RunInOneFrame({command}).front();
}

std::vector<std::string> ScriptServer::RunInOneFrame(const std::vector<std::string>& commands) {
    // One append: the plugin reads whole lines, so it sees all or none of them.
    std::string text;
    for (const std::string& command : commands) {
        text += command + "\n";
    }
    // The temporary stream is flushed and closed at the end of this statement, so the commands are
    // in the file before the first wait.
    std::ofstream(m_server.Folder() + "/commands.txt", std::ios::app) << text;
    std::vector<std::string> results;
    for (size_t i = 0; i < commands.size(); ++i) {
        // After two earlier commands, a batch of three waits for answers 3, 4 and 5. A timeout
        // uses up its number too, so later commands keep theirs.
        results.push_back(WaitForResult(++m_nCommands));
    }
    return results;
}

std::vector<std::string> ScriptServer::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(m_server.ReadFile("script.txt"));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ScriptServer::Events() const {
    std::vector<std::string> events;
    for (const std::string& line : Lines()) {
        if (line.rfind("event ", 0) == 0) {
            events.push_back(line);
        }
    }
    return events;
}

// Searches everything written since the start, so a line from before the call counts at once.
bool ScriptServer::WaitForLine(const std::string& line) {
    for (int waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        for (const std::string& written : Lines()) {
            if (written == line) {
                return true;
            }
        }
        usleep(kPollMs * 1000);
    }
    return false;
}

// Makes up to 100 tries (5000 / 50). The command takes effect anew on each try, and time spent
// inside Run is not counted.
bool ScriptServer::WaitUntil(const std::string& command, const std::string& result) {
    for (int waited = 0; waited < kUntilMs; waited += kUntilPollMs) {
        if (Run(command) == result) {
            return true;
        }
        usleep(kUntilPollMs * 1000);
    }
    return false;
}

bool ScriptServer::Spawn(Bot* bot, int id) {
    bot->Send(kClassRequest, {1});
    if (!bot->WaitFor(kSelectionReply, kUntilMs)) {
        return false;
    }
    bot->Send(kSpawnRequest);
    if (!bot->WaitFor(kForceSpawn, kUntilMs)) {
        return false;
    }
    bot->Send(kSpawnDone);
    // No message is awaited for the last step, so the server's state is polled through the plugin.
    return WaitUntil("IsPlayerSpawned " + std::to_string(id), "1");
}

std::string ScriptServer::WaitForResult(int line) {
    // The closing space keeps number 1 from matching the answer to 12.
    const std::string prefix = "= " + std::to_string(line) + " ";
    for (int waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        for (const std::string& written : Lines()) {
            if (written.rfind(prefix, 0) == 0) {
                return written.substr(prefix.size());
            }
        }
        usleep(kPollMs * 1000);
    }
    return "timeout";
}

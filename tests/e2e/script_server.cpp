/*
 * Talks to the script plugin through two files in the server's folder: calls are appended to
 * commands.txt, answers are read back from script.txt. Call and answer are paired by number alone,
 * so m_nCommands has to stay in step with the lines appended since the constructor created an
 * empty commands.txt. Waiting is polling, with the whole result file read again each round.
 */
#include "tests/e2e/script_server.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/plugin_server.h"

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kPollMs = 5;

}  // namespace

ScriptServer::ScriptServer(const std::string& extraConfig) {
    m_nPort = ServerProcess::FindFreeUdpPort();
    m_server.MakeFolder("plugins");
    m_server.WriteFile("plugins/script.dll", ReadBinary(ZORV_SCRIPT_PLUGIN));
    m_server.WriteFile("server.cfg", "plugins script\n" + extraConfig);
    m_server.WriteFile("commands.txt", "");
}

ScriptServer::~ScriptServer() {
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

// Each command has to be a single line, since one number is counted per command. After two earlier
// calls, a batch of three waits for answers 3, 4 and 5.
std::vector<std::string> ScriptServer::RunInOneFrame(const std::vector<std::string>& commands) {
    // One append: the plugin reads whole lines, so it sees all or none of them.
    std::string text;
    for (const std::string& command : commands) {
        text += command + "\n";
    }
    // The temporary stream closes at the end of this statement, so the text is flushed before the
    // waiting starts.
    std::ofstream(m_server.Folder() + "/commands.txt", std::ios::app) << text;
    std::vector<std::string> results;
    for (size_t i = 0; i < commands.size(); ++i) {
        // The number advances even when the answer is "timeout", so a late answer is not taken for
        // that of the next call.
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

std::string ScriptServer::WaitForResult(int line) {
    // The space after the number keeps "= 1 " from matching the answer "= 12 ...".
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

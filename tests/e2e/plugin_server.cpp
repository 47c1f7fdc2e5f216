/*
 * Sets up a server's working folder and port in the constructor, then runs the process there and
 * watches it. Everything the server reads at startup has to be written before Start, by the
 * constructor or by the test afterwards. Startup is recognised in the console output, plugin
 * events by polling the recorded file.
 */
#include "tests/e2e/plugin_server.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

PluginServer::PluginServer(const std::vector<std::pair<std::string, std::string>>& plugins,
                           const std::string& extraConfig) {
    m_port = ServerProcess::FindFreeUdpPort();
    m_server.MakeFolder("plugins");
    std::string list;
    for (const auto& plugin : plugins) {
        if (!plugin.second.empty()) {
            m_server.WriteFile("plugins/" + plugin.first + ".dll", ReadBinary(plugin.second));
        }
        list += plugin.first + " ";
    }
    m_server.WriteFile("server.cfg", "plugins " + list + "\n" + extraConfig);
}

bool PluginServer::Start(const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {"-port", std::to_string(m_port)};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return m_server.Start(args);
}

bool PluginServer::WaitStarted() {
    return m_server.WaitForOutput("** Started ZORV 0.4 Server **", kTimeoutMs);
}

int PluginServer::Stop() {
    m_server.SendSignal(SIGINT);
    return m_server.WaitForExit(kTimeoutMs);
}

bool PluginServer::WaitForEvents(const std::string& text) {
    // Up to 1500 rounds of 10 ms make up the 15000 ms; the time spent reading the file is not
    // counted, so a failing wait lasts somewhat longer.
    for (int waited = 0; waited < kTimeoutMs; waited += 10) {
        if (Contains(Events(), text)) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

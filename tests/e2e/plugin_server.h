// The real server binary with test plugins installed in its "plugins"
// folder and listed in its server.cfg, and the events that the recorder
// plugin writes to "events.txt".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/server_process.h"

bool Contains(const std::string& text, const std::string& part);
std::string ReadBinary(const std::string& path);

class PluginServer {
public:
    static constexpr int kTimeoutMs = 15000;

    // Installs each plugin library (name, path) under its name and lists
    // the names; an empty path lists a plugin that is not there.
    PluginServer(const std::vector<std::pair<std::string, std::string>>& plugins,
                 const std::string& extraConfig = "");
    bool Start(const std::vector<std::string>& extraArgs = {});
    bool WaitStarted();
    // Stops the server as the console would; answers its exit code.
    int Stop();
    std::string Events() const { return m_server.ReadFile("events.txt"); }
    // Waits until the recorded events hold text.
    bool WaitForEvents(const std::string& text);

    ServerProcess m_server;
    int m_port = 0;
};

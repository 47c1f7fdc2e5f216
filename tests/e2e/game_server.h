// The real server binary in a temporary folder on a test-chosen port, with
// a config and files placed before it starts, for the tests that play
// against it with bots; and the helpers they share.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/bot/bot.h"
#include "tests/e2e/plugin_server.h"
#include "tests/e2e/server_process.h"

const int kE2eTimeoutMs = 5000;

// Whether output holds a line matching pattern, in which '#' stands for one
// or more digits (with an optional sign) and every other character for
// itself.
bool HasLine(const std::string& output, const std::string& pattern);

class GameServer {
public:
    explicit GameServer(const std::string& config = "",
                        const std::vector<std::pair<std::string, std::string>>& files = {});
    // A clean shutdown, also of a sanitizer build, ends with code 0.
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    bool Started() const { return m_bStarted; }
    int Port() const { return m_nPort; }
    ServerProcess& Process() { return m_Server; }
    bool WaitForLine(const std::string& pattern, int timeoutMs = kE2eTimeoutMs);

private:
    ServerProcess m_Server;
    int m_nPort = 0;
    bool m_bStarted = false;
};

// A bot joined as name; answers its welcome (message 174), or nothing.
std::optional<BotMessage> JoinAs(Bot* bot, GameServer* server, const std::string& name);

/*
 * Runs the server as a process and searches its text output for expected lines. The constructor
 * picks a port and writes the files before it starts the process, then waits for the line naming
 * that port. WaitForLine polls the output through HasLine, which tries MatchesAt from one position
 * after another. The destructor sends SIGINT and expects exit code 0.
 */
#include "tests/e2e/game_server.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

const int kWelcome = 174;

// A '#' takes an optional '-' and then the longest run of digits, so "ID #," matches "ID 12," but
// not "ID ,", which has no digit.
bool MatchesAt(const std::string& text, size_t pos, const std::string& pattern) {
    for (size_t i = 0; i < pattern.size(); i++) {
        if (pattern[i] != '#') {
            if (pos >= text.size() || text[pos] != pattern[i]) {
                return false;
            }
            pos++;
            continue;
        }
        if (pos < text.size() && text[pos] == '-') {
            pos++;
        }
        size_t digits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            pos++;
            digits++;
        }
        if (digits == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool HasLine(const std::string& output, const std::string& pattern) {
    for (size_t pos = 0; pos < output.size(); pos++) {
        if (MatchesAt(output, pos, pattern)) {
            return true;
        }
    }
    return false;
}

GameServer::GameServer(const std::string& config,
                       const std::vector<std::pair<std::string, std::string>>& files) {
    m_nPort = ServerProcess::FindFreeUdpPort();
    for (const auto& file : files) {
        m_Server.WriteFile(file.first, file.second);
    }
    // An empty config writes no server.cfg at all, not an empty one.
    if (!config.empty()) {
        m_Server.WriteFile("server.cfg", config);
    }
    m_Server.Start({"-port", std::to_string(m_nPort)});
    m_bStarted = m_Server.WaitForOutput(" Port: " + std::to_string(m_nPort) + "\n", kE2eTimeoutMs);
}

GameServer::~GameServer() {
    m_Server.SendSignal(SIGINT);
    EXPECT_EQ(m_Server.WaitForExit(kE2eTimeoutMs), 0) << m_Server.Output();
}

bool GameServer::WaitForLine(const std::string& pattern, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (HasLine(m_Server.Output(), pattern)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look catches a line that came during the final sleep, and is the only look when
    // timeoutMs is 0.
    return HasLine(m_Server.Output(), pattern);
}

std::optional<BotMessage> JoinAs(Bot* bot, GameServer* server, const std::string& name) {
    if (!bot->Connect(server->Port())) {
        return std::nullopt;
    }
    bot->Join(name);
    return bot->WaitFor(kWelcome, kE2eTimeoutMs);
}

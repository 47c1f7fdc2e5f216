// Bots whose connection ended or is ending, kept pumping for a short while
// before they go: a bot destroyed at once would take with it the answer to
// the server's close notice (or its own notice), and the server would hold
// the slot until the connection times out, as it must for a client that
// vanished.
#pragma once

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "tests/bot/bot.h"

class RetiredBots {
public:
    static constexpr int kLingerMs = 300;

    void Retire(std::unique_ptr<Bot> bot) {
        if (bot != nullptr) {
            m_Bots.emplace_back(std::move(bot), std::chrono::steady_clock::now());
        }
    }

    // Pumps every retired bot and destroys those retired long enough ago.
    void Pump() {
        auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < m_Bots.size();) {
            m_Bots[i].first->Pump(0);
            m_Bots[i].first->ClearMessages();
            if (now - m_Bots[i].second > std::chrono::milliseconds(kLingerMs)) {
                m_Bots.erase(m_Bots.begin() + static_cast<long>(i));
            } else {
                i++;
            }
        }
    }

    size_t Count() const { return m_Bots.size(); }

private:
    std::vector<std::pair<std::unique_ptr<Bot>, std::chrono::steady_clock::time_point>> m_Bots;
};

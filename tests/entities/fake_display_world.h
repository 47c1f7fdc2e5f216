// A stand-in world for the display tables' tests: players placed directly,
// reached through the same hook table that the players install, and a
// network object (never started) whose sends are recorded with every event
// in one log, in the order they happened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/entities/display_hooks.h"
#include "server/net/network.h"

struct FakeDisplayPlayer {
    uint8_t nId = 0;
    uint16_t nWorld = 1;
    uint16_t nSecondaryWorld = 0;
};

// One line per message or event:
//   "<to> <id>: <payload hex>"  a message to player <to>, or to "all"
//   "event <kind> <id> <deleted>", "down <player> <slot>", "up <player> <slot>"
class CFakeDisplayWorld {
public:
    CFakeDisplayWorld();
    ~CFakeDisplayWorld();

    const DisplayHooks* Hooks() const { return &m_Hooks; }
    CPlayer* AddPlayer(uint8_t nId, uint16_t nWorld = 1, uint16_t nSecondaryWorld = 0);
    CPlayer* Player(uint8_t nId);
    FakeDisplayPlayer* Fake(uint8_t nId) { return m_apPlayers[nId]; }

    // The log since the last call, which empties it.
    std::vector<std::string> Take();
    // The payload (after the id) of every logged message with the id.
    std::vector<std::vector<uint8_t>> Payloads(ServerMessage id) const;

    // Runs inside every pool-change event, as a plugin would.
    std::function<void(int32_t, int32_t, int32_t)> m_OnPoolChange;

    static CFakeDisplayWorld* s_pWorld;

    std::vector<std::string> m_Log;
    std::vector<std::pair<int, std::vector<uint8_t>>> m_Messages;

private:
    static void ObserveSend(SendScope scope, int playerIndex, const COutgoingMessage& message,
                            void* pContext);

    CNetwork m_Network;
    DisplayHooks m_Hooks;
    FakeDisplayPlayer* m_apPlayers[kDisplayPlayerSlots] = {};
};

// Hex of bytes, two digits each, separated by spaces.
std::string Hex(const std::vector<uint8_t>& bytes);

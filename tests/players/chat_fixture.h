// A server with joined players and a watch on every send, for the tests of
// what players say and fire: messages are dispatched as from the player's
// connection, through the real guards and handlers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/send_recorder.h"
#include "tests/players/player_server.h"

class ChatFixture : public testing::Test {
protected:
    ChatFixture() : m_Sends(g_pNetwork) {}

    // A player in the slot whose connection counts as joined. What its
    // join sent is forgotten, as are the events it raised.
    CPlayer* AddJoined(int32_t slot, const char* name) {
        CPlayer* player = m_Server.Add(slot, name);
        m_Server.Server()->SetJoinState(slot, JOIN_STATE_JOINED);
        m_Sends.Clear();
        g_HookCalls.clear();
        return player;
    }
    void Dispatch(int32_t slot, int id, const std::vector<uint8_t>& payload) {
        g_pNetwork->Dispatch(slot, id, payload.data(), static_cast<unsigned int>(payload.size()));
    }

    PlayerServer m_Server;
    SendRecorder m_Sends;
};

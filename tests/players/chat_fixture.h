// A server with joined players and a watch on every send, for the tests of
// what players say and fire: messages are dispatched as from the player's
// connection, through the real guards and handlers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/players/player_weapons.h"
#include "tests/core/new_server.h"
#include "tests/net/send_recorder.h"
#include "tests/players/player_server.h"

class ChatFixture : public testing::Test {
protected:
    ChatFixture() : m_Sends(g_pTestServer->GetNetwork()) {
        g_HookHandler = [this](const HookCall& call) { return KeepText(call); };
    }

    // The text of each chat (30), command (31), private message (32) and
    // client data (40) event, copied while the event runs: the buffer it
    // points into is gone once the handler returns. Answers 1, allowing.
    int32_t KeepText(const HookCall& call) {
        if (call.event == 30 || call.event == 31 || call.event == 40) {
            m_Texts.emplace_back(reinterpret_cast<const char*>(call.b));
        } else if (call.event == 32) {
            m_Texts.emplace_back(reinterpret_cast<const char*>(call.c));
        }
        return 1;
    }

    // A player in the slot whose connection counts as joined. What its
    // join sent is forgotten, as are the events it raised.
    CPlayer* AddJoined(int32_t slot, const char* name) {
        CPlayer* player = m_Server.Add(slot, name);
        m_Server.Server()->SetJoinState(slot, JOIN_STATE_JOINED);
        m_Sends.Clear();
        g_HookCalls.clear();
        m_Texts.clear();
        return player;
    }
    // A joined player spawned on foot at (x, y, 10), in the players' grid,
    // holding weapon when it is not 0.
    CPlayer* AddSpawned(int32_t slot, float x, float y, uint8_t weapon = 0) {
        CPlayer* player = AddJoined(slot, ("Player" + std::to_string(slot)).c_str());
        player->SetSpawned();
        player->SetState(PLAYER_STATE_ON_FOOT);
        player->StorePosition(x, y, 10.0f);
        if (weapon != 0) {
            player->SetWeapon(weapon, 10, true);
            player->SetWeaponSlot(CPlayerWeapons::SlotOf(weapon, nullptr));
        }
        m_Sends.Clear();
        g_HookCalls.clear();
        return player;
    }
    void Dispatch(int32_t slot, int id, const std::vector<uint8_t>& payload) {
        g_pTestServer->GetNetwork()->Dispatch(slot, id, payload.data(),
                                              static_cast<unsigned int>(payload.size()));
    }

    PlayerServer m_Server;
    SendRecorder m_Sends;
    std::vector<std::string> m_Texts;
};

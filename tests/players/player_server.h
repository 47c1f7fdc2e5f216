// A server object built as main builds it, in a fresh working folder, with
// the hook plugin loaded so that a test can act inside the plugins' events,
// as a game mode would.
#pragma once

#include <string>
#include <vector>

#include "server/core/server.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "tests/plugins/plugin_folder.h"

// Callback entry numbers the tests act on.
constexpr int32_t kEventConnect = 4;
constexpr int32_t kEventDisconnect = 5;
constexpr int32_t kEventIncomingConnection = 34;
constexpr int32_t kEventSpectate = 39;

class PlayerServer {
public:
    // storeFile: the text of one file "store/a.txt" when not empty;
    // extraConfig: more lines of server.cfg.
    explicit PlayerServer(const std::string& storeFile = "", const std::string& extraConfig = "");
    ~PlayerServer();

    CServer* Server() { return g_pServer; }
    CPlayerPool* Pool() { return g_pServer->GetPlayerPool(); }
    // A player in the slot, created as a passed join creates it.
    CPlayer* Add(int32_t slot, const char* name);
    std::string Log() { return m_Folder.Log(); }
    PluginFolder& Folder() { return m_Folder; }

private:
    PluginFolder m_Folder;
};

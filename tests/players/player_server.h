// A server object built as main builds it, in a fresh working folder, with
// the hook plugin loaded so that a test can act inside the plugins' events,
// as a game mode would.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "server/core/server.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "tests/bot/bot.h"
#include "tests/plugins/plugin_folder.h"

// Callback entry numbers the tests act on.
constexpr int32_t kEventConnect = 4;
constexpr int32_t kEventDisconnect = 5;
constexpr int32_t kEventIncomingConnection = 34;
constexpr int32_t kEventClientFlagSet = 6;
constexpr int32_t kEventClientFlagCleared = 7;
constexpr int32_t kEventRequestClass = 8;
constexpr int32_t kEventRequestSpawn = 9;
constexpr int32_t kEventSpawn = 10;
constexpr int32_t kEventDeath = 11;
constexpr int32_t kEventSpectate = 39;

class PlayerServer {
public:
    // storeFile: the text of one file "store/a.txt" when not empty.
    explicit PlayerServer(const std::string& storeFile = "");
    ~PlayerServer();

    CServer* Server() { return g_pServer; }
    CPlayerPool* Pool() { return g_pServer->GetPlayerPool(); }
    // A player in the slot, created as a passed join creates it.
    CPlayer* Add(int32_t slot, const char* name);
    // A bot connected and joined as name, its welcome received; answers its
    // player, or null.
    CPlayer* Join(Bot* bot, const char* name);
    // Runs server frames, pumping the bots, until each holds a message with
    // the id; false when that did not happen within a few seconds.
    bool FramesUntil(int id, std::initializer_list<Bot*> bots);
    bool FramesUntil(Bot* bot, int id) { return FramesUntil(id, {bot}); }
    // Runs frames for about periodMs, pumping the bots: to show that
    // something did not come.
    void Frames(int periodMs, std::initializer_list<Bot*> bots);
    std::string Log() { return m_Folder.Log(); }
    PluginFolder& Folder() { return m_Folder; }

private:
    PluginFolder m_Folder;
};

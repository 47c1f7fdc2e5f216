// A server object built as main builds it, in a fresh working folder, with
// the hook plugin loaded so that a test can act inside the plugins' events,
// as a game mode would.
#pragma once

#include <string>
#include <vector>

#include "server/core/server.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "tests/bot/bot.h"
#include "tests/core/new_server.h"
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

// Store files as (name under "store/", content).
using StoreFiles = std::vector<std::pair<std::string, std::string>>;

class PlayerServer {
public:
    // storeFile: the text of one file "store/a.txt" when not empty.
    explicit PlayerServer(const std::string& storeFile = "");
    // extraConfig: more lines of server.cfg; plugins: more plugins to load
    // after the hook plugin, as (built library, name).
    explicit PlayerServer(const StoreFiles& store, const std::string& extraConfig = "",
                          const StoreFiles& plugins = StoreFiles());
    ~PlayerServer();

    CServer* Server() { return g_pTestServer; }
    CPlayerPool* Pool() { return g_pTestServer->GetPlayerPool(); }
    // A player in the slot, created as a passed join creates it.
    CPlayer* Add(int32_t slot, const char* name);
    // Runs server frames until the bot holds a message with the id; false
    // when it has none after a few seconds.
    bool FramesUntil(Bot* bot, int id);
    // The same until every one of the bots holds one.
    bool FramesUntil(int id, const std::vector<Bot*>& bots);
    // Connects and joins the bot as name; answers its player, or null.
    CPlayer* Join(Bot* bot, const char* name);
    // Spawns the joined bot as the game does: a class request with the step
    // byte (1 the next class, 255 the previous, any other the same), the
    // spawn request, and once it is granted the spawn, until the plugins hear
    // of it. Clears the hook calls on the way.
    bool Spawn(Bot* bot, uint8_t classStep = 1);
    // Runs server frames, pumping the bots, for about ms milliseconds.
    void RunFrames(const std::vector<Bot*>& bots, int ms);

    // Puts the player in the spawned state on foot at the position, as a
    // spawn does, and has the streamer examine it at once. Until spawning
    // exists this is the tests' way to a player that streams.
    void PlaceSpawned(CPlayer* player, const CVector& position);
    std::string Log() { return m_Folder.Log(); }
    PluginFolder& Folder() { return m_Folder; }

private:
    PluginFolder m_Folder;
};

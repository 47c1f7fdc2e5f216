/*
 * Builds a server inside the test process from a folder written on the spot, then drives it frame
 * by frame together with the bots. The constructor writes the folder before NewServer runs and
 * leaves the server in the global g_pTestServer, which the other methods work through, so two live
 * PlayerServers would share and overwrite it. Nothing advances by itself: the waiting methods
 * alternate Process with pumping the bots until a message or hook call shows up or the frame
 * budget runs out.
 */
#include "tests/players/player_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include "server/net/client_messages.h"
#include "server/streaming/streamer.h"
#include "tests/core/new_server.h"

namespace {

constexpr int kFrames = 400;
constexpr int kWelcomeId = 174;
constexpr int kClassRequestId = ClientMessageId(ClientMessage::ClassRequest);
constexpr int kSpawnRequestId = ClientMessageId(ClientMessage::SpawnRequest);
constexpr int kSpawnDoneId = ClientMessageId(ClientMessage::SpawnDone);
constexpr int kForceSpawnId = 181;

StoreFiles OneStoreFile(const std::string& text) {
    return text.empty() ? StoreFiles() : StoreFiles{{"a.txt", text}};
}

}  // namespace

PlayerServer::PlayerServer(const std::string& storeFile) : PlayerServer(OneStoreFile(storeFile)) {}

PlayerServer::PlayerServer(const StoreFiles& store, const std::string& extraConfig,
                           const StoreFiles& plugins) {
    if (!store.empty() && mkdir("store", 0755) == 0) {
        for (const auto& file : store) {
            std::string path = "store/" + file.first;
            // The search starts at 6, just behind "store/", so further slashes mark folders to
            // create: "store/a/b.txt" makes "store/a".
            for (size_t slash = path.find('/', 6); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                mkdir(path.substr(0, slash).c_str(), 0755);
            }
            m_Folder.WriteFile(path, file.second);
        }
    }
    m_Folder.Install(ZORV_HOOK_PLUGIN, "hook");
    std::string list = "plugins hook";
    for (const auto& plugin : plugins) {
        m_Folder.Install(plugin.first, plugin.second);
        list += " " + plugin.second;
    }
    m_Folder.WriteFile("server.cfg", list + "\n" + extraConfig);
    SetTestServer(NewServer(FreePortArgs(), &m_Folder.Manager()));
    // Cleared once the server is built, so calls from start-up don't count in a test.
    g_HookCalls.clear();
    g_HookHandler = nullptr;
}

PlayerServer::~PlayerServer() {
    // Dropped before the server goes, so an event raised during deletion can't run a test's lambda
    // whose captures are gone.
    g_HookHandler = nullptr;
    delete g_pTestServer;
    SetTestServer(nullptr);
}

CPlayer* PlayerServer::Add(int32_t slot, const char* name) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%s", name);
    if (!Pool()->New(slot, buffer, "id-one", "id-two")) {
        return nullptr;
    }
    return Pool()->Get(slot);
}

void PlayerServer::PlaceSpawned(CPlayer* player, const CVector& position) {
    player->SetSpawned();
    player->SetState(PLAYER_STATE_ON_FOOT);
    player->StorePosition(position.x, position.y, position.z);
    g_pTestServer->GetStreamer()->RefreshPlayer(player);
}

bool PlayerServer::FramesUntil(Bot* bot, int id) {
    return FramesUntil(id, {bot});
}

bool PlayerServer::FramesUntil(int id, const std::vector<Bot*>& bots) {
    for (int i = 0; i < kFrames; i++) {
        g_pTestServer->Process();
        bool all = true;
        for (Bot* bot : bots) {
            bot->Pump(5);
            // The count is and-ed after Pump, so a bot is pumped even when an earlier one still
            // lacks the message.
            all = all && bot->Count(id) > 0;
        }
        if (all) {
            return true;
        }
    }
    return false;
}

CPlayer* PlayerServer::Join(Bot* bot, const char* name) {
    if (!bot->Connect(g_pTestServer->GetPort())) {
        return nullptr;
    }
    bot->Join(name);
    if (!FramesUntil(bot, kWelcomeId)) {
        return nullptr;
    }
    // The payload opens with the player's key, whose low byte is the slot. Comparing the whole key
    // rules out another holder of that slot.
    uint32_t key = PayloadReader(bot->All(kWelcomeId)[0].payload).U32();
    CPlayer* player = Pool()->Get(static_cast<int32_t>(key & 0xFF));
    return player != nullptr && player->GetKey() == key ? player : nullptr;
}

bool PlayerServer::Spawn(Bot* bot, uint8_t classStep) {
    bot->Send(kClassRequestId, {classStep});
    bot->Send(kSpawnRequestId);
    if (!FramesUntil(bot, kForceSpawnId)) {
        return false;
    }
    // Emptied before the spawn is reported, or an older spawn event would end the wait below at
    // once.
    g_HookCalls.clear();
    bot->Send(kSpawnDoneId);
    for (int i = 0; i < kFrames && CallsOf(kEventSpawn).empty(); i++) {
        RunFrames({bot}, 5);
    }
    return !CallsOf(kEventSpawn).empty();
}

void PlayerServer::RunFrames(const std::vector<Bot*>& bots, int ms) {
    for (int elapsed = 0; elapsed < ms; elapsed += 5) {
        g_pTestServer->Process();
        for (Bot* bot : bots) {
            bot->Pump(0);
        }
        usleep(5000);
    }
}

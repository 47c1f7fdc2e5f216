#include "tests/players/player_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include "shared/server_file_list.h"
#include "tests/bot/free_udp_port.h"

PlayerServer::PlayerServer(const std::string& storeFile) {
    if (!storeFile.empty() && mkdir("store", 0755) == 0) {
        m_Folder.WriteFile("store/a.txt", storeFile);
    }
    m_Folder.Install(ZORV_HOOK_PLUGIN, "hook");
    m_Folder.WriteFile("server.cfg", "plugins hook\n");
    std::string port = std::to_string(FindFreeUdpPort());
    std::vector<std::string> args = {"zorv-server", "-port", port};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    g_pServer = new CServer(static_cast<int>(argv.size()), argv.data());
    g_HookCalls.clear();
    g_HookHandler = nullptr;
}

PlayerServer::~PlayerServer() {
    g_HookHandler = nullptr;
    delete g_pServer;
    g_pServer = nullptr;
    // The store lives for the whole run of a real server; each test's own.
    delete g_pServerFileList;
    g_pServerFileList = nullptr;
}

CPlayer* PlayerServer::Add(int32_t slot, const char* name) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%s", name);
    if (!Pool()->New(slot, buffer, "id-one", "id-two")) {
        return nullptr;
    }
    return Pool()->Get(slot);
}

namespace {

constexpr int kWelcomeId = 174;
constexpr int kFrameLimit = 800;
constexpr int kFrameWaitMs = 5;

}  // namespace

CPlayer* PlayerServer::Join(Bot* bot, const char* name) {
    if (!bot->Connect(Server()->GetPort())) {
        return nullptr;
    }
    bot->Join(name);
    if (!FramesUntil(bot, kWelcomeId)) {
        return nullptr;
    }
    uint32_t key = PayloadReader(bot->All(kWelcomeId)[0].payload).U32();
    CPlayer* player = Pool()->Get(static_cast<int32_t>(key & 0xFF));
    return player != nullptr && player->GetKey() == key ? player : nullptr;
}

bool PlayerServer::FramesUntil(int id, std::initializer_list<Bot*> bots) {
    for (int i = 0; i < kFrameLimit; i++) {
        Server()->Process();
        bool all = true;
        for (Bot* bot : bots) {
            bot->Pump(kFrameWaitMs);
            all = all && bot->Count(id) > 0;
        }
        if (all) {
            return true;
        }
    }
    return false;
}

void PlayerServer::Frames(int periodMs, std::initializer_list<Bot*> bots) {
    for (int waited = 0; waited < periodMs; waited += kFrameWaitMs) {
        Server()->Process();
        for (Bot* bot : bots) {
            bot->Pump(kFrameWaitMs);
        }
    }
}

#include "tests/players/player_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include "shared/server_file_list.h"
#include "tests/bot/free_udp_port.h"

PlayerServer::PlayerServer(const std::string& storeFile, const std::string& extraConfig) {
    if (!storeFile.empty() && mkdir("store", 0755) == 0) {
        m_Folder.WriteFile("store/a.txt", storeFile);
    }
    m_Folder.Install(ZORV_HOOK_PLUGIN, "hook");
    m_Folder.WriteFile("server.cfg", "plugins hook\n" + extraConfig);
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

// A server object built as main builds it, from command-line arguments
// (the program's name is added), for tests and fuzz targets that run the
// whole server in their own process; plugins is the host it loads its
// plugins into (null: none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/core/server.h"
#include "server/net/client_messages.h"
#include "server/net/network.h"
#include "server/plugin_table/table_context.h"
#include "tests/bot/free_udp_port.h"

inline CServer* NewServer(std::vector<std::string> args, CPluginManager* plugins = nullptr) {
    args.insert(args.begin(), "zorv-server");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    return new CServer(plugins, static_cast<int>(args.size()), argv.data());
}

// The arguments that put the server on a UDP port of 127.0.0.1 that was
// free a moment ago.
inline std::vector<std::string> FreePortArgs() {
    return {"-port", std::to_string(FindFreeUdpPort())};
}

// The server the running test built and runs, as main runs its own: what the
// test's own calls reach, and what the function table's operations act on.
inline CServer* g_pTestServer = nullptr;

// Makes the server the test's and the function table's (binding a context of
// the test's own when no plugin host bound one); null forgets it again.
inline void SetTestServer(CServer* server) {
    static PluginTableContext s_Own;
    g_pTestServer = server;
    PluginTableContext* bound = BoundPluginTable();
    if (bound == nullptr && server != nullptr) {
        s_Own = PluginTableContext();
        bound = &s_Own;
        BindPluginTable(bound);
    }
    if (bound != nullptr) {
        bound->pServer = server;
    }
    if (server == nullptr && bound == &s_Own) {
        BindPluginTable(nullptr);
    }
}

// The message from the slot, handed to its handler in the test's server as
// the dispatch hands it once the guard has passed.
inline void DeliverToHandler(ClientMessage message, int slot, const std::vector<uint8_t>& payload) {
    g_pTestServer->GetNetwork()->CallHandler(message, slot, ClientMessageId(message),
                                             payload.data(),
                                             static_cast<unsigned int>(payload.size()));
}

// What the function table's operations act on. The table's C operations
// carry no context of their own, so whoever runs the server (main, or a
// test) binds one context for the process: the plugin host whose table it is,
// and the running server, null while the server is being built and again
// once it is gone. This is the one way the table reaches the server.
#pragma once

class CPluginManager;
class CServer;

struct PluginTableContext {
    CPluginManager* pHost = nullptr;
    CServer* pServer = nullptr;
};

// The context stays the caller's; null unbinds the table, whose operations
// then answer their missing values.
void BindPluginTable(PluginTableContext* pContext);

// The bound context, null for none.
PluginTableContext* BoundPluginTable();

// For the operations: the bound host and server, null for none.
CPluginManager* TableHost();
CServer* TableServer();

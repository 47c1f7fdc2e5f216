#include "server/plugin_table/table_context.h"

namespace {

PluginTableContext* g_pTableContext = nullptr;

}  // namespace

void BindPluginTable(PluginTableContext* pContext) {
    g_pTableContext = pContext;
}

PluginTableContext* BoundPluginTable() {
    return g_pTableContext;
}

CPluginManager* TableHost() {
    return g_pTableContext != nullptr ? g_pTableContext->pHost : nullptr;
}

CServer* TableServer() {
    return g_pTableContext != nullptr ? g_pTableContext->pServer : nullptr;
}

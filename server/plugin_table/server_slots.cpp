// Slots 0 to 44 of the plugin function table.
//
// During ZorvPluginInit the server object does not exist yet (the table's
// context names it once its constructor returns): the slots that need it
// answer their missing value until then instead of reaching through a null
// pointer. Slots 0, 2 to 9
// and 20 need nothing of it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "base/str_copy_n.h"
#include "server/core/console_control.h"
#include "server/core/server.h"
#include "server/players/player_pool.h"
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/server_value_slots.h"
#include "server/plugin_table/slot_lookup.h"
#include "server/plugin_table/table_context.h"
#include "server/plugins/plugin_manager.h"

namespace {

constexpr uint32_t kServerVersion = 66215;
constexpr size_t kFormatBufferSize = 4096;

// The four formatting slots format into a buffer of their own call, so that a
// plugin that calls one of them again from inside (a command's callback that
// logs a line) leaves the outer call's text whole.
struct FormatBuffer {
    char text[kFormatBufferSize];
};

const char* FormatInto(FormatBuffer* buffer, const char* format, va_list args) {
    if (format == nullptr) {
        buffer->text[0] = '\0';
    } else {
        std::vsnprintf(buffer->text, sizeof(buffer->text), format, args);
    }
    return buffer->text;
}

bool IsAllPlayers(int32_t playerId) {
    return playerId == -1 || playerId == 255;
}

bool PlayerExists(int32_t playerId) {
    return FindPlayer(playerId) != nullptr;
}

// A chat or game text goes to every player (-1, 255) or to one that exists;
// nothing is formatted or sent for any other id.
bool HasReceiver(int32_t playerId) {
    return TableServer() != nullptr && (IsAllPlayers(playerId) || PlayerExists(playerId));
}

// Null, meaning every connection, for -1 and 255.
CPlayer* TargetOf(int32_t playerId) {
    return IsAllPlayers(playerId) ? nullptr : FindPlayer(playerId);
}

uint32_t ZORV_CDECL GetServerVersion() {
    return kServerVersion;
}

int32_t ZORV_CDECL GetServerSettings(ServerSettings* out) {
    CServer* server = TableServer();
    if (server == nullptr || out == nullptr) {
        return 0;
    }
    server->GetServerName(out->serverName, sizeof(out->serverName));
    out->maxPlayers = static_cast<uint32_t>(server->GetMaxPlayers());
    out->port = static_cast<uint32_t>(server->GetPort());
    out->flags = 0;
    return 1;
}

int32_t ZORV_CDECL ExportFunctions(int32_t pluginId, const void* table, uint32_t size) {
    CPluginManager* host = TableHost();
    return host != nullptr && host->SetPluginExports(pluginId, table, size) ? 1 : 0;
}

int32_t ZORV_CDECL GetNumberOfPlugins() {
    CPluginManager* host = TableHost();
    return host != nullptr ? host->GetPluginCount() : 0;
}

int32_t ZORV_CDECL GetPluginInfo(int32_t pluginId, PluginInfo* out) {
    if (out == nullptr) {
        return 0;
    }
    // The plugin says how much it wants through its record's own size field.
    uint32_t uWanted = out->structSize;
    CPluginManager* host = TableHost();
    const PluginInfo* pInfo = host != nullptr ? host->GetPluginInfo(pluginId) : nullptr;
    if (pInfo == nullptr) {
        return 0;
    }
    std::memcpy(out, pInfo, uWanted < sizeof(PluginInfo) ? uWanted : sizeof(PluginInfo));
    return 1;
}

int32_t ZORV_CDECL FindPlugin(const char* name) {
    CPluginManager* host = TableHost();
    return host != nullptr ? host->FindPlugin(name) : -1;
}

const void* ZORV_CDECL GetPluginExports(int32_t pluginId, uint32_t* sizeOut) {
    CPluginManager* host = TableHost();
    if (host == nullptr) {
        Put(sizeOut, 0u);
        return nullptr;
    }
    return host->GetPluginExports(pluginId, sizeOut);
}

int32_t ZORV_CDECL GetTime(uint64_t* out) {
    if (out != nullptr) {
        *out = CServer::GetTimeUS() / 1000;
    }
    return 1;
}

int32_t ZORV_CDECL LogMessage(const char* format, ...) {
    FormatBuffer buffer;
    va_list args;
    va_start(args, format);
    const char* text = FormatInto(&buffer, format, args);
    va_end(args);
    // The formatted text is printed as it stands: a percent sign in a player
    // name must not be read as a format directive a second time.
    Print("%s", text);
    return 1;
}

int32_t ZORV_CDECL SendPluginCommand(uint32_t commandId, const char* format, ...) {
    FormatBuffer buffer;
    va_list args;
    va_start(args, format);
    const char* text = FormatInto(&buffer, format, args);
    va_end(args);
    if (CPluginManager* host = TableHost()) {
        host->OnPluginCommand(commandId, text);
    }
    return 1;
}

int32_t ZORV_CDECL SendClientMessage(int32_t playerId, uint32_t colour, const char* format, ...) {
    if (!HasReceiver(playerId)) {
        return 0;
    }
    FormatBuffer buffer;
    va_list args;
    va_start(args, format);
    const char* text = FormatInto(&buffer, format, args);
    va_end(args);
    TableServer()->SendClientMessagePacket(TargetOf(playerId), colour, text);
    return 1;
}

int32_t ZORV_CDECL SendGameMessage(int32_t playerId, int32_t type, const char* format, ...) {
    if (!HasReceiver(playerId)) {
        return 0;
    }
    FormatBuffer buffer;
    va_list args;
    va_start(args, format);
    const char* text = FormatInto(&buffer, format, args);
    va_end(args);
    TableServer()->SendGameMessagePacket(TargetOf(playerId), static_cast<uint32_t>(type), text);
    return 1;
}

int32_t ZORV_CDECL ShutdownServer() {
    g_bQuit = 1;
    return 1;
}

}  // namespace

void FillServerPluginSlots(PluginFunctionTable* pTable) {
    pTable->GetServerVersion = GetServerVersion;
    pTable->GetServerSettings = GetServerSettings;
    pTable->ExportFunctions = ExportFunctions;
    pTable->GetNumberOfPlugins = GetNumberOfPlugins;
    pTable->GetPluginInfo = GetPluginInfo;
    pTable->FindPlugin = FindPlugin;
    pTable->GetPluginExports = GetPluginExports;
    pTable->GetTime = GetTime;
    pTable->LogMessage = LogMessage;
    pTable->SendPluginCommand = SendPluginCommand;
    pTable->SendClientMessage = SendClientMessage;
    pTable->SendGameMessage = SendGameMessage;
    pTable->SetServerName = SetServerText<&CServer::SetServerName>;
    pTable->GetServerName = GetServerText<&CServer::GetServerName>;
    pTable->SetMaxPlayers = SetOnServer<int32_t, int, &CServer::SetMaxPlayers>;
    pTable->GetMaxPlayers = GetFromServer<int32_t, int32_t, &CServer::GetMaxPlayers>;
    pTable->SetServerPassword = SetServerText<&CServer::SetPassword>;
    pTable->GetServerPassword = GetServerText<&CServer::GetPassword>;
    pTable->SetGameModeText = SetServerText<&CServer::SetGameMode>;
    pTable->GetGameModeText = GetServerText<&CServer::GetGameMode>;
    pTable->ShutdownServer = ShutdownServer;
}

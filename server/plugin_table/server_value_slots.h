// The forms shared by the slots that only hand one value or text to the
// server object, or read one back. While the server object does not exist
// (a plugin's entry point) each answers its missing value, 0, instead of
// reaching through a null pointer.
#pragma once

#include <cstdint>

#include "server/core/server.h"
#include "server/plugin_table/table_context.h"
#include "server/plugins/zorv_plugin_api.h"

// Stores the plugin's value; a narrower field keeps the value's low bits.
template <class TArg, class TStored, void (CServer::*Set)(TStored)>
int32_t ZORV_CDECL SetOnServer(TArg value) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    (server->*Set)(static_cast<TStored>(value));
    return 1;
}

template <class TResult, class TStored, TStored (CServer::*Get)() const>
TResult ZORV_CDECL GetFromServer() {
    CServer* server = TableServer();
    return server != nullptr ? static_cast<TResult>((server->*Get)()) : TResult();
}

// A null text stores the empty text.
template <void (CServer::*Set)(const char*)>
int32_t ZORV_CDECL SetServerText(const char* text) {
    return SetOnServer<const char*, const char*, Set>(text != nullptr ? text : "");
}

// The server's getter writes nothing for a null buffer or a size of 0 or less.
template <void (CServer::*Get)(char*, int) const>
int32_t ZORV_CDECL GetServerText(char* buf, int32_t size) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    (server->*Get)(buf, size);
    return 1;
}

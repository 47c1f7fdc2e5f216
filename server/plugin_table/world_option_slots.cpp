// Slots 45 to 78, 345 and 346 of the plugin function table: one pair per bit
// of the world-option word, and the switches of the death and connection
// announcements. A setter turns its bool into 0 or 1; each answers its
// missing value while the server object does not exist yet.
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/server_value_slots.h"

namespace {

template <void (CServer::*Set)(uint8_t)>
int32_t ZORV_CDECL SetSwitch(int32_t on) {
    return SetOnServer<int32_t, uint8_t, Set>(on != 0 ? 1 : 0);
}

template <bool (CServer::*Get)() const>
int32_t ZORV_CDECL GetFlag() {
    return GetFromServer<int32_t, bool, Get>();
}

template <uint8_t (CServer::*Get)() const>
int32_t ZORV_CDECL GetSwitch() {
    return GetFromServer<int32_t, uint8_t, Get>() != 0 ? 1 : 0;
}

}  // namespace

#define ZORV_WORLD_FLAG_SLOTS(bits)                                       \
    pTable->SetWorldFlag##bits = SetSwitch<&CServer::SetWorldFlag##bits>; \
    pTable->GetWorldFlag##bits = GetFlag<&CServer::GetWorldFlag##bits>;

void FillWorldOptionPluginSlots(PluginFunctionTable* pTable) {
    ZORV_WORLD_FLAG_SLOTS(0001)
    ZORV_WORLD_FLAG_SLOTS(0002)
    ZORV_WORLD_FLAG_SLOTS(0004)
    ZORV_WORLD_FLAG_SLOTS(0008)
    ZORV_WORLD_FLAG_SLOTS(0010)
    ZORV_WORLD_FLAG_SLOTS(0020)
    ZORV_WORLD_FLAG_SLOTS(0040)
    ZORV_WORLD_FLAG_SLOTS(0080)
    ZORV_WORLD_FLAG_SLOTS(0100)
    ZORV_WORLD_FLAG_SLOTS(0200)
    ZORV_WORLD_FLAG_SLOTS(0400)
    ZORV_WORLD_FLAG_SLOTS(0800)
    ZORV_WORLD_FLAG_SLOTS(1000)
    ZORV_WORLD_FLAG_SLOTS(2000)
    ZORV_WORLD_FLAG_SLOTS(4000)
    ZORV_WORLD_FLAG_SLOTS(8000)
    pTable->SetConnectMessagesEnabled = SetSwitch<&CServer::SetConnectMessagesEnabled>;
    pTable->GetConnectMessagesEnabled = GetSwitch<&CServer::GetConnectMessagesEnabled>;
    pTable->SetDeathMessagesEnabled = SetSwitch<&CServer::SetDeathMessagesEnabled>;
    pTable->GetDeathMessagesEnabled = GetSwitch<&CServer::GetDeathMessagesEnabled>;
}

#undef ZORV_WORLD_FLAG_SLOTS

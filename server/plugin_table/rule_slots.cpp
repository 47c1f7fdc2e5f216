// Slots 83 to 91 of the plugin function table: the stream keys and the
// weapon rules. Each answers its missing value while the server object does
// not exist yet.
#include "server/core/server.h"
#include "server/entities/weapon_rules.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/table_context.h"
#include "server/streaming/streamer.h"

namespace {

CStreamer* Streamer() {
    CServer* server = TableServer();
    return server != nullptr ? server->GetStreamer() : nullptr;
}

// The low 16 bits of each word form one key, a in the lowest bits.
template <void (CStreamer::*Change)(uint16_t, uint16_t, uint16_t, uint16_t)>
int32_t ZORV_CDECL ChangeStreamKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Adding and removing share this body; the member function given as template argument decides
    // which is done. Each word loses its high half: 0x12345 counts as 0x2345.
    CStreamer* pStreamer = Streamer();
    if (pStreamer == nullptr) {
        return 0;
    }
    (pStreamer->*Change)(static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                         static_cast<uint16_t>(c), static_cast<uint16_t>(d));
    // Change returns nothing, so 1 says that the streamer was reached, not that the set of keys
    // changed.
    return 1;
}

int32_t ZORV_CDECL RemoveAllStreamKeys() {
    CStreamer* pStreamer = Streamer();
    if (pStreamer == nullptr) {
        return 0;
    }
    pStreamer->ClearKeys();
    return 1;
}

CWeaponRules* Rules() {
    CServer* server = TableServer();
    return server != nullptr ? server->GetWeaponRules() : nullptr;
}

int32_t ZORV_CDECL SetWeaponDataValue(int32_t weapon, int32_t field, double value) {
    CWeaponRules* rules = Rules();
    return rules != nullptr && rules->SetValue(weapon, field, value) ? 1 : 0;
}

double ZORV_CDECL GetWeaponDataValue(int32_t weapon, int32_t field) {
    CWeaponRules* rules = Rules();
    return rules != nullptr ? rules->GetValue(weapon, field) : 0.0;
}

int32_t ZORV_CDECL ResetWeaponDataValue(int32_t weapon, int32_t field) {
    CWeaponRules* rules = Rules();
    return rules != nullptr && rules->ResetValue(weapon, field) ? 1 : 0;
}

int32_t ZORV_CDECL IsWeaponDataValueSet(int32_t weapon, int32_t field) {
    CWeaponRules* rules = Rules();
    return rules != nullptr && rules->HasValue(weapon, field) ? 1 : 0;
}

int32_t ZORV_CDECL ResetWeaponData(int32_t weapon) {
    CWeaponRules* rules = Rules();
    return rules != nullptr && rules->ResetValues(weapon) ? 1 : 0;
}

int32_t ZORV_CDECL ResetAllWeaponData() {
    CWeaponRules* rules = Rules();
    if (rules == nullptr) {
        return 0;
    }
    rules->ResetAll();
    return 1;
}

}  // namespace

void FillRulePluginSlots(PluginFunctionTable* pTable) {
    // Each member pointer creates its own plain function, which is what a table slot can hold.
    pTable->AddStreamKey = ChangeStreamKey<&CStreamer::AddKey>;
    pTable->RemoveStreamKey = ChangeStreamKey<&CStreamer::RemoveKey>;
    pTable->RemoveAllStreamKeys = RemoveAllStreamKeys;
    pTable->SetWeaponDataValue = SetWeaponDataValue;
    pTable->GetWeaponDataValue = GetWeaponDataValue;
    pTable->ResetWeaponDataValue = ResetWeaponDataValue;
    pTable->IsWeaponDataValueSet = IsWeaponDataValueSet;
    pTable->ResetWeaponData = ResetWeaponData;
    pTable->ResetAllWeaponData = ResetAllWeaponData;
}

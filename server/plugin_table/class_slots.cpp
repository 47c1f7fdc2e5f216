// Slots 79, 80 and 118 to 124 of the plugin function table: the default of
// player option bit 0x0100, class selection, the classes and the spawn
// screen. Each answers its missing value while the server object does not
// exist yet (a plugin's entry point).
#include "server/core/server.h"
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/table_context.h"

namespace {

constexpr int32_t kClassWeaponCount = 3;

// The default is presented negated: on means that new players start with
// the bit clear.
int32_t ZORV_CDECL SetDefaultPlayerFlag0100(int32_t on) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    server->SetDefaultPlayerFlag0100(on != 0 ? 0 : 1);
    return 1;
}

int32_t ZORV_CDECL GetDefaultPlayerFlag0100() {
    CServer* server = TableServer();
    return server != nullptr && server->GetDefaultPlayerFlag0100() == 0 ? 1 : 0;
}

int32_t ZORV_CDECL SetClassesEnabled(int32_t on) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    server->SetClassesEnabled(on != 0 ? 1 : 0);
    return 1;
}

int32_t ZORV_CDECL GetClassesEnabled() {
    CServer* server = TableServer();
    return server != nullptr && server->GetClassesEnabled() != 0 ? 1 : 0;
}

int32_t ZORV_CDECL GetPlayerClass(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetClassIndex(); });
}

// The arguments come in another order than the record's fields; the class
// bytes and weapons keep their low 8 bits, the ammunition its low 16, and the
// position is stored unclamped.
int32_t ZORV_CDECL AddPlayerClass(int32_t classByte0, uint32_t colour, int32_t classByte1, float x,
                                  float y, float z, float angle, int32_t weapon1, int32_t ammo1,
                                  int32_t weapon2, int32_t ammo2, int32_t weapon3, int32_t ammo3) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return -1;
    }
    PlayerClass record;
    record.classByte0 = static_cast<uint8_t>(classByte0);
    record.classByte1 = static_cast<uint8_t>(classByte1);
    record.colour = colour;
    record.position = CVector(x, y, z);
    record.angle = angle;
    const int32_t weapons[kClassWeaponCount] = {weapon1, weapon2, weapon3};
    const int32_t ammo[kClassWeaponCount] = {ammo1, ammo2, ammo3};
    for (int32_t i = 0; i < kClassWeaponCount; i++) {
        record.weapons[i] = static_cast<uint8_t>(weapons[i]);
        record.ammo[i] = static_cast<uint16_t>(ammo[i]);
    }
    return server->AddPlayerClass(&record);
}

template <void (CServer::*Set)(float, float, float)>
int32_t ZORV_CDECL SetSpawnVector(float x, float y, float z) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    (server->*Set)(x, y, z);
    return 1;
}

}  // namespace

void FillClassPluginSlots(PluginFunctionTable* pTable) {
    pTable->SetDefaultPlayerFlag0100 = SetDefaultPlayerFlag0100;
    pTable->GetDefaultPlayerFlag0100 = GetDefaultPlayerFlag0100;
    pTable->SetClassesEnabled = SetClassesEnabled;
    pTable->GetClassesEnabled = GetClassesEnabled;
    pTable->GetPlayerClass = GetPlayerClass;
    pTable->AddPlayerClass = AddPlayerClass;
    pTable->SetSpawnPlayerPosition = SetSpawnVector<&CServer::SetSpawnPlayerPosition>;
    pTable->SetSpawnCameraPosition = SetSpawnVector<&CServer::SetSpawnCameraPosition>;
    pTable->SetSpawnCameraLookAt = SetSpawnVector<&CServer::SetSpawnCameraLookAt>;
}

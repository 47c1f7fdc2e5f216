// Slots 21 to 44 of the plugin function table: world bounds, the extra
// settings block, the game clock, the world floats and byte, and the vehicle
// respawn height. Each answers its missing value while the server object does
// not exist yet (a plugin's entry point).
#include "server/core/server.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/server_value_slots.h"
#include "server/plugin_table/slot_lookup.h"
#include "server/plugin_table/table_context.h"

namespace {

// The order is maximum before minimum, x before y, and GetWorldBounds answers in the same order.
// All four are floats, so swapped arguments go unnoticed by the compiler.
int32_t ZORV_CDECL SetWorldBounds(float maxX, float minX, float maxY, float minY) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    server->SetWorldBounds(maxX, minX, maxY, minY);
    return 1;
}

int32_t ZORV_CDECL GetWorldBounds(float* maxX, float* minX, float* maxY, float* minY) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    // The bounds come as one array in the order maxX, minX, maxY, minY, the same as the setter's
    // parameters. When the server does not exist yet the slot has already returned 0 and the
    // plugin's floats are untouched.
    const float* bounds = server->GetWorldBounds();
    Put(maxX, bounds[0]);
    Put(minX, bounds[1]);
    Put(maxY, bounds[2]);
    Put(minY, bounds[3]);
    return 1;
}

int32_t ZORV_CDECL SetExtraSettings(uint32_t value1, uint32_t value2, float value3, float value4,
                                    uint32_t colour, uint32_t value6, uint32_t value7) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    // The parameter numbers run one ahead of the field numbers: value1 goes to value0, value4 to
    // value3, and value7 to value6. The colour sits in fifth place and takes up a number on both
    // sides, which is why value6 fills value5.
    ExtraSettings settings;
    settings.value0 = value1;
    settings.value1 = value2;
    settings.value2 = value3;
    settings.value3 = value4;
    settings.colour = colour;
    settings.value5 = value6;
    settings.value6 = value7;
    // The block is a local, so the address passed here is valid only until this slot returns.
    server->SetExtraSettings(&settings);
    return 1;
}

int32_t ZORV_CDECL GetExtraSettings(uint32_t* value1, uint32_t* value2, float* value3,
                                    float* value4, uint32_t* colour, uint32_t* value6,
                                    uint32_t* value7) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    ExtraSettings settings;
    // The server fills a local block, which is then spread over the plugin's seven pointers with
    // the same shift by one as in SetExtraSettings. A change to one mapping needs the same change
    // in the other, or a value would come back in another's place.
    server->GetExtraSettings(&settings);
    Put(value1, settings.value0);
    Put(value2, settings.value1);
    Put(value3, settings.value2);
    Put(value4, settings.value3);
    Put(colour, settings.colour);
    Put(value6, settings.value5);
    Put(value7, settings.value6);
    return 1;
}

}  // namespace

// For the templated slots the first type is the one the plugin sees and the second the one the
// server member uses. Where they differ, as for the hour, the value is converted between them.
void FillWorldPluginSlots(PluginFunctionTable* pTable) {
    pTable->SetWorldBounds = SetWorldBounds;
    pTable->GetWorldBounds = GetWorldBounds;
    pTable->SetExtraSettings = SetExtraSettings;
    pTable->GetExtraSettings = GetExtraSettings;
    // The clock and settings bytes keep the low 8 bits of the plugin's value.
    pTable->SetTimeRate = SetOnServer<uint32_t, uint32_t, &CServer::SetTimeRate>;
    pTable->GetTimeRate = GetFromServer<uint32_t, uint32_t, &CServer::GetTimeRate>;
    // Narrowing to a byte is no range check: 24 is passed on as 24, while 256 arrives as 0.
    pTable->SetHour = SetOnServer<int32_t, uint8_t, &CServer::SetHour>;
    pTable->GetHour = GetFromServer<int32_t, uint8_t, &CServer::GetHour>;
    pTable->SetMinute = SetOnServer<int32_t, uint8_t, &CServer::SetMinute>;
    pTable->GetMinute = GetFromServer<int32_t, uint8_t, &CServer::GetMinute>;
    pTable->SetClockByte0 = SetOnServer<int32_t, uint8_t, &CServer::SetClockByte0>;
    pTable->GetClockByte0 = GetFromServer<int32_t, uint8_t, &CServer::GetClockByte0>;
    pTable->SetWorldFloat0 = SetOnServer<float, float, &CServer::SetWorldFloat0>;
    pTable->GetWorldFloat0 = GetFromServer<float, float, &CServer::GetWorldFloat0>;
    pTable->SetWorldFloat1 = SetOnServer<float, float, &CServer::SetWorldFloat1>;
    pTable->GetWorldFloat1 = GetFromServer<float, float, &CServer::GetWorldFloat1>;
    pTable->SetWorldFloat2 = SetOnServer<float, float, &CServer::SetWorldFloat2>;
    pTable->GetWorldFloat2 = GetFromServer<float, float, &CServer::GetWorldFloat2>;
    pTable->SetWorldFloat3 = SetOnServer<float, float, &CServer::SetWorldFloat3>;
    pTable->GetWorldFloat3 = GetFromServer<float, float, &CServer::GetWorldFloat3>;
    pTable->SetWorldSettingsByte = SetOnServer<int32_t, uint8_t, &CServer::SetWorldSettingsByte>;
    pTable->GetWorldSettingsByte = GetFromServer<int32_t, uint8_t, &CServer::GetWorldSettingsByte>;
    pTable->SetVehicleRespawnHeight = SetOnServer<float, float, &CServer::SetVehicleRespawnHeight>;
    pTable->GetVehicleRespawnHeight =
        GetFromServer<float, float, &CServer::GetVehicleRespawnHeight>;
}

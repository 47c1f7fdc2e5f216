// Slots 21 to 44 of the plugin function table: world bounds, the extra
// settings block, the game clock, the world floats and byte, and the vehicle
// respawn height. Each answers its missing value while the server object does
// not exist yet (a plugin's entry point).
#include "server/core/server.h"
#include "server/plugins/plugin_slots.h"

namespace {

// Skips a null out pointer, so a plugin can ask for just the values it wants, as in
// GetWorldBounds(&maxX, nullptr, nullptr, nullptr).
void Put(float* out, float value) {
    if (out != nullptr) {
        *out = value;
    }
}

// The overload for integer outputs. GetExtraSettings uses both, and the type of each out pointer
// picks the one that runs.
void Put(uint32_t* out, uint32_t value) {
    if (out != nullptr) {
        *out = value;
    }
}

int32_t ZORV_CDECL SetWorldBounds(float maxX, float minX, float maxY, float minY) {
    if (g_pServer == nullptr) {
        return 0;
    }
    g_pServer->SetWorldBounds(maxX, minX, maxY, minY);
    return 1;
}

// When the answer is 0 the four outputs are left untouched, so the caller has to look at the
// answer before it uses them.
int32_t ZORV_CDECL GetWorldBounds(float* maxX, float* minX, float* maxY, float* minY) {
    if (g_pServer == nullptr) {
        return 0;
    }
    // The array runs maxX, minX, maxY, minY, the same order as the setter's parameters. Reading it
    // as minimum first would swap opposite edges.
    const float* bounds = g_pServer->GetWorldBounds();
    Put(maxX, bounds[0]);
    Put(minX, bounds[1]);
    Put(maxY, bounds[2]);
    Put(minY, bounds[3]);
    return 1;
}

int32_t ZORV_CDECL SetExtraSettings(uint32_t value1, uint32_t value2, float value3, float value4,
                                    uint32_t colour, uint32_t value6, uint32_t value7) {
    if (g_pServer == nullptr) {
        return 0;
    }
    ExtraSettings settings;
    // The parameters count from 1 and the fields from 0, so value1 lands in value0. The colour
    // takes the fifth place in both, which is why value6 then lands in value5.
    settings.value0 = value1;
    settings.value1 = value2;
    settings.value2 = value3;
    settings.value3 = value4;
    settings.colour = colour;
    settings.value5 = value6;
    settings.value6 = value7;
    g_pServer->SetExtraSettings(&settings);
    return 1;
}

int32_t ZORV_CDECL GetExtraSettings(uint32_t* value1, uint32_t* value2, float* value3,
                                    float* value4, uint32_t* colour, uint32_t* value6,
                                    uint32_t* value7) {
    if (g_pServer == nullptr) {
        return 0;
    }
    ExtraSettings settings;
    g_pServer->GetExtraSettings(&settings);
    // Undoes the shift that SetExtraSettings makes between parameter and field numbers. The two
    // mappings have to change together, or a plugin reads back a different value from the one it
    // stored.
    Put(value1, settings.value0);
    Put(value2, settings.value1);
    Put(value3, settings.value2);
    Put(value4, settings.value3);
    Put(colour, settings.colour);
    Put(value6, settings.value5);
    Put(value7, settings.value6);
    return 1;
}

int32_t ZORV_CDECL SetTimeRate(uint32_t msPerGameMinute) {
    if (g_pServer == nullptr) {
        return 0;
    }
    g_pServer->SetTimeRate(msPerGameMinute);
    return 1;
}

uint32_t ZORV_CDECL GetTimeRate() {
    // A missing server also answers 0, so a plugin cannot tell that case from a stored rate of 0.
    return g_pServer != nullptr ? g_pServer->GetTimeRate() : 0;
}

// The clock and settings bytes keep the low 8 bits of what the plugin gives.
uint8_t LowByte(int32_t value) {
    // No range is checked here: 25 goes on as hour 25, 256 wraps to 0 and -1 becomes 255.
    return static_cast<uint8_t>(value & 0xFF);
}

int32_t ZORV_CDECL SetHour(int32_t hour) {
    if (g_pServer == nullptr) {
        return 0;
    }
    g_pServer->SetHour(LowByte(hour));
    return 1;
}

int32_t ZORV_CDECL GetHour() {
    return g_pServer != nullptr ? g_pServer->GetHour() : 0;
}

int32_t ZORV_CDECL SetMinute(int32_t minute) {
    if (g_pServer == nullptr) {
        return 0;
    }
    g_pServer->SetMinute(LowByte(minute));
    return 1;
}

int32_t ZORV_CDECL GetMinute() {
    return g_pServer != nullptr ? g_pServer->GetMinute() : 0;
}

int32_t ZORV_CDECL SetClockByte0(int32_t value) {
    if (g_pServer == nullptr) {
        return 0;
    }
    g_pServer->SetClockByte0(LowByte(value));
    return 1;
}

int32_t ZORV_CDECL GetClockByte0() {
    return g_pServer != nullptr ? g_pServer->GetClockByte0() : 0;
}

// The four world floats share one shape: store, send the world block to all.
template <void (CServer::*Set)(float)>
int32_t ZORV_CDECL SetWorldFloat(float value) {
    if (g_pServer == nullptr) {
        return 0;
    }
    (g_pServer->*Set)(value);
    return 1;
}

// A slot is a plain function pointer with no context argument, so the accessor is fixed as a
// template argument. Each world float thereby gets a function of its own.
template <float (CServer::*Get)() const>
float ZORV_CDECL GetWorldFloat() {
    return g_pServer != nullptr ? (g_pServer->*Get)() : 0.0f;
}

int32_t ZORV_CDECL SetWorldSettingsByte(int32_t value) {
    if (g_pServer == nullptr) {
        return 0;
    }
    g_pServer->SetWorldSettingsByte(LowByte(value));
    return 1;
}

int32_t ZORV_CDECL GetWorldSettingsByte() {
    return g_pServer != nullptr ? g_pServer->GetWorldSettingsByte() : 0;
}

int32_t ZORV_CDECL SetVehicleRespawnHeight(float height) {
    if (g_pServer == nullptr) {
        return 0;
    }
    g_pServer->SetVehicleRespawnHeight(height);
    return 1;
}

float ZORV_CDECL GetVehicleRespawnHeight() {
    return g_pServer != nullptr ? g_pServer->GetVehicleRespawnHeight() : 0.0f;
}

}  // namespace

// Has to run after ResetPluginFunctionTable, which would otherwise put the missing-value
// operations back. It replaces slots 21 to 44 and leaves the rest as they were. Each assignment
// also makes the compiler compare the operation's signature with the slot's row in
// ZORV_PLUGIN_FUNCTIONS.
void FillWorldPluginSlots(PluginFunctionTable* pTable) {
    pTable->SetWorldBounds = SetWorldBounds;
    pTable->GetWorldBounds = GetWorldBounds;
    pTable->SetExtraSettings = SetExtraSettings;
    pTable->GetExtraSettings = GetExtraSettings;
    pTable->SetTimeRate = SetTimeRate;
    pTable->GetTimeRate = GetTimeRate;
    pTable->SetHour = SetHour;
    pTable->GetHour = GetHour;
    pTable->SetMinute = SetMinute;
    pTable->GetMinute = GetMinute;
    pTable->SetClockByte0 = SetClockByte0;
    pTable->GetClockByte0 = GetClockByte0;
    // The setter and getter of a pair must name the same float. All four floats share one
    // signature, so the compiler would accept a mixed pair.
    pTable->SetWorldFloat0 = SetWorldFloat<&CServer::SetWorldFloat0>;
    pTable->GetWorldFloat0 = GetWorldFloat<&CServer::GetWorldFloat0>;
    pTable->SetWorldFloat1 = SetWorldFloat<&CServer::SetWorldFloat1>;
    pTable->GetWorldFloat1 = GetWorldFloat<&CServer::GetWorldFloat1>;
    pTable->SetWorldFloat2 = SetWorldFloat<&CServer::SetWorldFloat2>;
    pTable->GetWorldFloat2 = GetWorldFloat<&CServer::GetWorldFloat2>;
    pTable->SetWorldFloat3 = SetWorldFloat<&CServer::SetWorldFloat3>;
    pTable->GetWorldFloat3 = GetWorldFloat<&CServer::GetWorldFloat3>;
    pTable->SetWorldSettingsByte = SetWorldSettingsByte;
    pTable->GetWorldSettingsByte = GetWorldSettingsByte;
    pTable->SetVehicleRespawnHeight = SetVehicleRespawnHeight;
    pTable->GetVehicleRespawnHeight = GetVehicleRespawnHeight;
}

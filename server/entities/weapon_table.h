// What the server knows of each weapon number: the game's weapons 0 to 34
// and the custom weapons 100 to 249 that the store declares.
#pragma once

#include <cstdint>

constexpr int32_t WEAPON_TABLE_COUNT = 34;  // weapons 0 to 33 have data values
constexpr int32_t WEAPON_FIELD_COUNT = 25;  // fields 1 to 25
constexpr int32_t FIRST_CUSTOM_WEAPON = 100;
constexpr int32_t LAST_CUSTOM_WEAPON = 249;
constexpr int32_t CUSTOM_WEAPON_COUNT = LAST_CUSTOM_WEAPON - FIRST_CUSTOM_WEAPON + 1;
constexpr int32_t NO_WEAPON_SLOT = 10;

// Built-in data values: row = weapon, column = field - 1.
extern const double DefaultWeaponTable[WEAPON_TABLE_COUNT][WEAPON_FIELD_COUNT];

class CCustomWeapons;

// The player's weapon slot for a weapon; 10 when it has none. The custom
// weapons are the server's (null: none declared).
int32_t GetWeaponSlot(int32_t weapon, const CCustomWeapons* custom);
// The game weapon a custom weapon is based on (-1 when undeclared); any
// other number answers itself.
int32_t GetBaseWeapon(int32_t weapon, const CCustomWeapons* custom);
// Weapons whose shots the player relays to others.
bool IsShotRelayWeapon(int32_t weapon, const CCustomWeapons* custom);
// The table value, 0.0 outside weapons 0 to 33 and fields 1 to 25.
double GetDefaultWeaponValue(uint32_t weapon, int32_t field);
// Fields that hold whole numbers; all others hold f32 values.
bool IsIntegerWeaponField(int32_t field);

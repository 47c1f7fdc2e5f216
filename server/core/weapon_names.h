// Names of weapons and body parts as the death announcements word them.
#pragma once

#include <cstdint>

extern const char* const g_szWeaponNames[70];

// The name of weapons 0..69; "unknown" for any other id.
const char* GetWeaponName(int32_t weaponId);

// False for the causes that hit no particular body part.
bool WeaponHasBodyPart(int32_t weaponId);

const char* GetBodyPartName(int32_t bodyPart);

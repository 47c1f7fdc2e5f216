// Custom weapons 100 to 249, declared by the names of the store's files
// under "weapons/": w<id>_s<slot>_l<base>_<anything>.7z.
#pragma once

#include <cstdint>

#include "server/entities/weapon_table.h"

class CNetFileList;

struct CustomWeaponEntry {
    uint32_t uSlot;       // 0 to 9; 10 = not declared
    int32_t nBaseWeapon;  // 0 to 33, 80 or 81; -1 = not declared
};

// One server's custom weapons, as its store declares them; every id reads
// as undeclared until Load finds it.
class CCustomWeapons {
public:
    CCustomWeapons() { Reset(); }

    // The entry of a custom weapon id 100 to 249 (callers check the range).
    const CustomWeaponEntry* Get(int32_t weapon) const {
        return &m_aEntries[weapon - FIRST_CUSTOM_WEAPON];
    }
    // Every entry back to (10, -1).
    void Reset();
    // Declares the custom weapons found in the store, logging each name that
    // is malformed or declares an id already taken; the first declaration
    // stays.
    void Load(const CNetFileList* store);

private:
    void Declare(const char* name);

    CustomWeaponEntry m_aEntries[CUSTOM_WEAPON_COUNT];
};

// Reads id, slot and base weapon from the file-name part of path; false
// when the name is not of the custom-weapon form or a value is out of range.
bool ParseCustomWeaponFileName(const char* path, int32_t* id, int32_t* slot, int32_t* base);

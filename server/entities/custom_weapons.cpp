#include "server/entities/custom_weapons.h"

#include <cctype>
#include <climits>
#include <vector>

#include "server/plugins/plugin_calls.h"
#include "shared/net_file_list.h"
#include "shared/text_routines.h"

namespace {

// A decimal number as the file names write it: optional white space, an
// optional sign, then the digits. Without digits it is 0 and nothing is
// consumed; beyond 32 bits it sticks at the largest (or smallest) value.
int32_t ReadNumber(const char** text) {
    const char* p = *text;
    while (isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!isdigit(static_cast<unsigned char>(*p))) {
        return 0;
    }
    int64_t value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (value <= static_cast<int64_t>(INT32_MAX) + 1) {
            value = value * 10 + (*p - '0');
        }
    }
    *text = p;
    if (negative) {
        value = -value;
        return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
    }
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Matches the literal text, letters compared in lower case.
bool Expect(const char** text, const char* literal) {
    const char* p = *text;
    for (; *literal != '\0'; ++literal, ++p) {
        if (tolower(static_cast<unsigned char>(*p)) != *literal) {
            return false;
        }
    }
    *text = p;
    return true;
}

bool IsValidBaseWeapon(int32_t base) {
    return (base >= 0 && base <= 33) || base == 80 || base == 81;
}

}  // namespace

void CCustomWeapons::Reset() {
    for (CustomWeaponEntry& entry : m_aEntries) {
        entry.uSlot = static_cast<uint32_t>(NO_WEAPON_SLOT);
        entry.nBaseWeapon = -1;
    }
}

bool ParseCustomWeaponFileName(const char* path, int32_t* id, int32_t* slot, int32_t* base) {
    if (path == nullptr) {
        return false;
    }
    const char* name = GetFileNamePart(path);
    const char* p = name != nullptr ? name : path;
    if (!Expect(&p, "w")) {
        return false;
    }
    int32_t nId = ReadNumber(&p);
    if (nId < FIRST_CUSTOM_WEAPON || nId > LAST_CUSTOM_WEAPON || !Expect(&p, "_s")) {
        return false;
    }
    int32_t nSlot = ReadNumber(&p);
    if (nSlot < 0 || nSlot > 9 || !Expect(&p, "_l")) {
        return false;
    }
    int32_t nBase = ReadNumber(&p);
    if (!IsValidBaseWeapon(nBase) || !Expect(&p, "_")) {
        return false;
    }
    *id = nId;
    *slot = nSlot;
    *base = nBase;
    return true;
}

void CCustomWeapons::Load(const CNetFileList* store) {
    Reset();
    std::vector<const char*> names;
    if (store != nullptr) {
        store->ListFilesWithPrefix(names, "weapons/");
    }
    if (names.empty()) {
        CallLogMessage("[WEAPONS] No custom weapons to load.");
        return;
    }
    for (const char* name : names) {
        if (EndsWithNoCase(name, ".7z")) {
            Declare(name);
        }
    }
}

void CCustomWeapons::Declare(const char* name) {
    int32_t id = 0;
    int32_t slot = 0;
    int32_t base = 0;
    if (!ParseCustomWeaponFileName(name, &id, &slot, &base)) {
        CallLogMessage("[WEAPONS] Filename '%s' not in valid format for a custom weapon file.",
                       name);
        return;
    }
    CustomWeaponEntry& entry = m_aEntries[id - FIRST_CUSTOM_WEAPON];
    if (entry.uSlot != static_cast<uint32_t>(NO_WEAPON_SLOT)) {
        CallLogMessage("[WEAPONS] Error loading '%s' as weapon - slot already in use.", name);
        return;
    }
    entry.uSlot = static_cast<uint32_t>(slot);
    entry.nBaseWeapon = base;
}

/*
 * Supplies the wording for death messages: a weapon's name, a body part's phrase, and whether a
 * cause of death has a body part to mention at all. The three functions are independent lookups on
 * plain ids and keep no state. The two name lookups accept any number and answer "unknown" outside
 * their tables, so a caller always gets a printable string, which it must not free.
 */
#include "server/core/weapon_names.h"

// The position in the table is the weapon id, so the "unknown" rows must stay to keep later names
// in place. Several ids share a name, such as 16 and 30, so a name cannot be turned back into an
// id. A row removed without changing the size would leave a null pointer at the end.
const char* const g_szWeaponNames[70] = {
    "fists",               // 0
    "knuckles",            // 1
    "a screwdriver",       // 2
    "a golf club",         // 3
    "a nightstick",        // 4
    "a knife",             // 5
    "a baseball bat",      // 6
    "a hammer",            // 7
    "a meat cleaver",      // 8
    "a machete",           // 9
    "a katana",            // 10
    "a chainsaw",          // 11
    "a grenade",           // 12
    "a remote grenade",    // 13
    "tear gas",            // 14
    "a molotov cocktail",  // 15
    "a rocket",            // 16
    "a Colt 45",           // 17
    "a Python",            // 18
    "a shotgun",           // 19
    "a SPAS shotgun",      // 20
    "a stubby shotgun",    // 21
    "a Tec9",              // 22
    "an Uzi",              // 23
    "a silenced Ingrams",  // 24
    "an MP5",              // 25
    "an M4",               // 26
    "a Ruger",             // 27
    "a sniper rifle",      // 28
    "a scoped rifle",      // 29
    "a rocket",            // 30
    "fire",                // 31
    "an M60",              // 32
    "a minigun",           // 33
    "a detonator",         // 34
    "a helicannon",        // 35
    "a camera",            // 36
    "unknown",             // 37
    "unknown",             // 38
    "a car",               // 39
    "a car",               // 40
    "an explosion",        // 41
    "a driveby weapon",    // 42
    "water",               // 43
    "collision",           // 44
    "unknown",             // 45
    "unknown",             // 46
    "unknown",             // 47
    "unknown",             // 48
    "unknown",             // 49
    "water",               // 50
    "collision",           // 51
    "unknown",             // 52
    "unknown",             // 53
    "unknown",             // 54
    "unknown",             // 55
    "unknown",             // 56
    "unknown",             // 57
    "unknown",             // 58
    "unknown",             // 59
    "helicopter blades",   // 60
    "unknown",             // 61
    "unknown",             // 62
    "unknown",             // 63
    "unknown",             // 64
    "unknown",             // 65
    "unknown",             // 66
    "unknown",             // 67
    "unknown",             // 68
    "nothing",             // 69
};

const char* GetWeaponName(int32_t weaponId) {
    // The limit must match the table's size: 69 gives "nothing", while 70 and -1 give "unknown".
    if (weaponId < 0 || weaponId >= 70) {
        return "unknown";
    }
    return g_szWeaponNames[weaponId];
}

// Lists the exceptions, so any other id counts as having a body part, even one outside the name
// table such as 70. Ids that share a name, 39 and 40 or 44 and 51, have to be listed separately.
bool WeaponHasBodyPart(int32_t weaponId) {
    switch (weaponId) {
        case 14:  // tear gas
        case 31:  // fire
        case 39:  // car
        case 40:
        case 41:  // explosion
        case 44:  // collision
        case 51:
            return false;
        default:
            return true;
    }
}

const char* GetBodyPartName(int32_t bodyPart) {
    // The phrases carry their own preposition, so they follow other text directly: 6 gives "to
    // head". Entry 7 is worded differently because it names a car, and the fallback for 8 and
    // above or negative values has no "to".
    static const char* const kBodyPartNames[8] = {
        "to body",     "to torso",     "to left arm", "to right arm",
        "to left leg", "to right leg", "to head",     "hitting his car",
    };
    if (bodyPart < 0 || bodyPart >= 8) {
        return "unknown";
    }
    return kBodyPartNames[bodyPart];
}

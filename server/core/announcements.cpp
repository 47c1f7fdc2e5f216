/*
 * Builds the chat texts for deaths and the endings for disconnects. Without a killer name, the
 * reason, and in one case the body part, picks a fixed sentence; with one, the text names the
 * weapon and, where the weapon has one, the body part.
 */
#include "server/core/announcements.h"

#include <cstdio>

#include "server/core/weapon_names.h"

namespace {

// Each format takes the colour and then the name, because the caller passes the same two arguments
// to whichever one comes back.
const char* DeathWithoutKillerFormat(int32_t reason, int32_t bodyPart) {
    if (reason == 43 || reason == 50) {
        return "*> [#%06X]%s[$FF] drowned. <*";
    }
    if (reason == 70) {
        return "*> [#%06X]%s[$FF] committed suicide. <*";
    }
    if (reason == 41 || reason == 51) {
        return "*> [#%06X]%s[$FF] exploded. <*";
    }
    // Must stay ahead of the general test for 39 below: 39 with body part 7 is a car crash, 39
    // with any other part is a fall.
    if (reason == 39 && bodyPart == 7) {
        return "*> [#%06X]%s[$FF] died in a car crash. <*";
    }
    if (reason == 39 || reason == 40 || reason == 44) {
        return "*> [#%06X]%s[$FF] fell to death. <*";
    }
    if (reason == 31) {
        return "*> [#%06X]%s[$FF] burned to death. <*";
    }
    if (reason == 14) {
        return "*> [#%06X]%s[$FF] choked to death. <*";
    }
    return "*> [#%06X]%s[$FF] died for some reason. <*";
}

}  // namespace

void FormatDeathMessage(char* out, uint32_t size, const char* victimName, uint32_t victimColour,
                        const char* killerName, uint32_t killerColour, int32_t reason,
                        int32_t bodyPart) {
    if (out == nullptr || size == 0) {
        return;
    }
    if (killerName == nullptr) {
        // snprintf cuts a long text to size - 1 characters and still terminates it. %06X keeps
        // leading zeros, so colour 0x00FF00 prints as 00FF00.
        snprintf(out, size, DeathWithoutKillerFormat(reason, bodyPart), victimColour, victimName);
        return;
    }
    const char* weapon = GetWeaponName(reason);
    if (WeaponHasBodyPart(reason)) {
        // The sentence names the killer first, while the parameters list the victim first; keep
        // colour and name paired when changing either.
        snprintf(out, size, "*> [#%06X]%s[$FF] killed [#%06X]%s[$FF] with %s %s. <*", killerColour,
                 killerName, victimColour, victimName, weapon, GetBodyPartName(bodyPart));
    } else {
        snprintf(out, size, "*> [#%06X]%s[$FF] killed [#%06X]%s[$FF] with %s. <*", killerColour,
                 killerName, victimColour, victimName, weapon);
    }
}

// Each non-empty suffix starts with a space, so it can be appended directly to a sentence. The
// results are string literals and must not be freed.
const char* GetDisconnectSuffix(uint8_t reason) {
    switch (reason) {
        case 0:
            return " (timeout)";
        case 2:
            return " (kicked)";
        case 3:
            return " (crashed)";
        case 4:
            return " (probable cheating)";
        default:
            return "";  // 1: the player quit
    }
}

// Texts of the death, connect and disconnect announcements.
#pragma once

#include <cstdint>

// The colour of every announcement chat line.
constexpr uint32_t kAnnouncementColour = 0xB0B0B0FF;

// Formats the death announcement into out (at most size - 1 characters).
// killerName is null for a death without a killer. Colours are the players'
// 24-bit colours (0xRRGGBB).
void FormatDeathMessage(char* out, uint32_t size, const char* victimName, uint32_t victimColour,
                        const char* killerName, uint32_t killerColour, int32_t reason,
                        int32_t bodyPart);

// " (timeout)", " (kicked)", ... or "" for the reason of a disconnect.
const char* GetDisconnectSuffix(uint8_t reason);

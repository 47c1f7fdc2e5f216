// The state of the world that every player shares: the world settings block,
// the game clock with its time rate, the seven extra values, the world bounds
// of the welcome and the vehicle respawn height. It only keeps the values;
// the server object sends them.
#pragma once

#include <cstdint>

#include "server/core/world_settings.h"

class CWorldState {
public:
    bool TestWorldFlag(uint32_t mask) const { return (m_WorldSettings.m_nWorldFlags & mask) != 0; }
    // False when the bit already had that value.
    bool SetWorldFlag(uint32_t mask, uint8_t on);
    void SetWorldBounds(float maxX, float minX, float maxY, float minY);

    // Whole game minutes are counted from now on; the fraction of a minute
    // already elapsed is dropped.
    void SetTimeRate(uint32_t ms, uint32_t now);
    // Moves the clock on by the whole game minutes since the base; false
    // when the clock is stopped or no minute has passed.
    bool AdvanceClock(uint32_t now);
    // The clock has not gone to all for about ten seconds.
    bool IsClockBroadcastDue(uint32_t now) const;

    WorldSettingsBlock m_WorldSettings;
    ClockBlock m_Clock;
    uint32_t m_nTimeRate = 0;  // ms per game minute; 0 stops the clock
    uint32_t m_nClockBase = 0;
    uint32_t m_nLastClockBroadcast = 0;
    ExtraSettings m_aExtraSettings;
    float m_fBounds[4] = {1550.0f, -2350.0f, 1950.0f, -1950.0f};  // maxX, minX, maxY, minY
    float m_fVehicleRespawnHeight = 200.0f;
};

// The world-wide settings blocks that players receive as single units (their
// bytes reversed on the wire), hence packed with no padding.
#pragma once

#include <cstdint>

#pragma pack(push, 1)

struct WorldSettingsBlock {
    uint32_t m_nWorldFlags = 0x2620;
    float m_fWorldFloat0 = 0.008f;
    float m_fWorldFloat1 = 1.0f;
    float m_fWorldFloat2 = 6.0f;
    float m_fWorldFloat3 = 10000.0f;
    uint8_t m_nWorldSettingsByte = 0;
};

struct ClockBlock {
    uint8_t m_nClockByte0 = 0;
    uint8_t m_nHour = 12;
    uint8_t m_nMinute = 0;
    uint16_t m_nTimeRate16 = 0;  // always the low 16 bits of the time rate
};

#pragma pack(pop)

// Seven values that the server stores and passes on without reading them.
struct ExtraSettings {
    uint32_t value0 = 4096;
    uint32_t value1 = 2048;
    float value2 = 2.0f;
    float value3 = 3.0f;
    uint32_t colour = 0xC8C8C8;
    uint32_t value5 = 4000;
    uint32_t value6 = 2000;
};

static_assert(sizeof(WorldSettingsBlock) == 21, "world block travels as 21 bytes");
static_assert(sizeof(ClockBlock) == 5, "clock block travels as 5 bytes");
static_assert(sizeof(ExtraSettings) == 28, "extra block travels as 28 bytes");

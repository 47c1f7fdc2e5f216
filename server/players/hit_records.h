// The projectiles a player has in flight: up to four short-lived records
// that a later hit report resolves into an explosion. A record is either
// free or live; a live one lapses once more than its lifetime has passed
// since it was opened. Ages are measured as tick differences, so a record
// opened just before the tick counter wraps (or crosses 2^31) is judged
// like any other.
#pragma once

#include <cstdint>

constexpr int kHitRecordCount = 4;

// The vehicle model from which a seated player may fire rockets.
constexpr uint16_t kRocketVehicleModel = 155;

class CHitRecords {
public:
    CHitRecords() { Clear(); }

    // Frees all four records; the next serial is kept.
    void Clear();

    // The highest index whose record is free or has lapsed; -1 when all four
    // are live.
    int FindFree(uint32_t now) const;
    // The lowest index whose live record carries serial; -1 when none.
    int Find(uint16_t serial, uint32_t now) const;
    // Takes record index for weapon for lifetime ms and gives it the next
    // serial, which it answers.
    uint16_t Open(int index, uint8_t weapon, uint32_t lifetimeMs, uint32_t now);
    void Free(int index);

    uint8_t GetWeapon(int index) const { return m_aRecords[index].nWeapon; }
    uint16_t GetSerial(int index) const { return m_aRecords[index].nSerial; }
    uint16_t GetNextSerial() const { return m_nNextSerial; }

private:
    bool IsLive(int index, uint32_t now) const;

    struct Record {
        bool bInUse;
        uint8_t nWeapon;
        uint16_t nSerial;
        uint32_t nOpenedTick;
        uint32_t nLifetimeMs;
    };
    Record m_aRecords[kHitRecordCount];
    uint16_t m_nNextSerial = 1;
};

// How long a projectile of base weapon base may fly, in ms; 0 when the
// player may not launch it. onFootHolding: the player is on foot holding the
// launched weapon; seatedModel: the model of the vehicle it sits in, 0 for
// none.
uint32_t GetHitLifetime(int32_t base, bool onFootHolding, uint16_t seatedModel);

// The explosion type (0, 1 or 2) that a hit of base weapon base causes.
uint8_t GetHitExplosionType(int32_t base);

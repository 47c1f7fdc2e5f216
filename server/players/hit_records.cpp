/*
 * Keeps projectiles in a fixed array with no timer: a record lapses simply because later lookups
 * compare its age with its lifetime. A launch takes an index from FindFree, passes it to Open and
 * keeps the serial that comes back; a hit is matched by giving that serial to Find, and Free ends
 * the record. Indices are not checked here, so a -1 from either search must not be passed on. The
 * two functions at the end are plain lookups by base weapon and touch no record.
 */
#include "server/players/hit_records.h"

void CHitRecords::Clear() {
    for (Record& record : m_aRecords) {
        record = Record{false, 0, 0, 0, 0};
    }
}

bool CHitRecords::IsLive(int index, uint32_t now) const {
    const Record& record = m_aRecords[index];
    // The unsigned difference stays right across a wrap: opened at 0xFFFFFFF0 and asked at 0x10,
    // the age is 32 ms. With a lifetime of 6000, an age of 6000 is still live and 6001 is not.
    return record.bInUse && now - record.nOpenedTick <= record.nLifetimeMs;
}

int CHitRecords::FindFree(uint32_t now) const {
    for (int i = kHitRecordCount - 1; i >= 0; --i) {
        if (!IsLive(i, now)) {
            return i;
        }
    }
    return -1;
}

int CHitRecords::Find(uint16_t serial, uint32_t now) const {
    for (int i = 0; i < kHitRecordCount; ++i) {
        // The serial alone is not enough, because a freed or lapsed record keeps its old serial
        // until it is opened again.
        if (m_aRecords[i].nSerial == serial && IsLive(i, now)) {
            return i;
        }
    }
    return -1;
}

uint16_t CHitRecords::Open(int index, uint8_t weapon, uint32_t lifetimeMs, uint32_t now) {
    // Serials start at 1 and, being 16 bits wide, go from 65535 to 0 and on from there.
    uint16_t serial = m_nNextSerial++;
    m_aRecords[index] = Record{true, weapon, serial, now, lifetimeMs};
    return serial;
}

void CHitRecords::Free(int index) {
    // Only the flag changes; the weapon and the serial stay readable until the record is opened
    // again.
    m_aRecords[index].bInUse = false;
}

uint32_t GetHitLifetime(int32_t base, bool onFootHolding, uint16_t seatedModel) {
    // These two weapons are the only ones that may also be launched from a vehicle, so they are
    // settled before the on-foot test below rejects seated players.
    if (base == 16 || base == 30) {
        return (onFootHolding || seatedModel == kRocketVehicleModel) ? 6000 : 0;
    }
    if (!onFootHolding) {
        return 0;
    }
    switch (base) {
        case 12:
            return 6000;
        case 13:
            return 12000;
        case 14:
            return 5000;
        case 15:
            return 7000;
        default:
            return 0;
    }
}

uint8_t GetHitExplosionType(int32_t base) {
    if (base == 16 || base == 30) {
        return 2;
    }
    return base == 15 ? 1 : 0;
}

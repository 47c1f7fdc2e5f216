/*
 * Keeps a weapon and a round count per slot, plus a separate copy of the current slot's pair.
 * Weapon numbers become array indexes only through SlotOf, which answers -1 for those it refuses.
 * Store changes the slot arrays alone, so the current copy stays as it was until SelectSlot or
 * TakeReport sets it. TakeReport works the other way too, writing an accepted client report back
 * into the slot.
 */
#include "server/players/player_weapons.h"

#include "server/entities/weapon_table.h"

namespace {

bool IsWeaponSlot(int32_t slot) {
    // Tested as unsigned, so that a negative slot never reads before the arrays.
    return static_cast<uint32_t>(slot) < static_cast<uint32_t>(kWeaponSlotCount);
}

// Weapon 34 is not compared with what the server granted.
constexpr uint8_t kUntestedWeapon = 34;

// Takes 64 bits so that a sum from GiftAmmo arrives whole: 49990 held plus 30 given is 50020,
// stored as 50000.
uint16_t ClampAmmo(int64_t ammo) {
    if (ammo < 0) {
        return 0;
    }
    return static_cast<uint16_t>(ammo > kMaxWeaponAmmo ? kMaxWeaponAmmo : ammo);
}

}  // namespace

uint8_t CPlayerWeapons::GetWeaponAtSlot(int32_t slot) const {
    return IsWeaponSlot(slot) ? m_anWeapons[slot] : 0;
}

uint16_t CPlayerWeapons::GetAmmoAtSlot(int32_t slot) const {
    return IsWeaponSlot(slot) ? m_anAmmo[slot] : 0;
}

// The temporary is built from m_pCustom before the assignment overwrites it, which is how the
// pointer survives.
void CPlayerWeapons::Reset() {
    *this = CPlayerWeapons(m_pCustom);
}

bool CPlayerWeapons::SelectSlot(int32_t slot) {
    if (!IsWeaponSlot(slot)) {
        return false;
    }
    m_nSlot = static_cast<uint8_t>(slot);
    m_nWeapon = m_anWeapons[slot];
    m_nAmmo = m_anAmmo[slot];
    return true;
}

int32_t CPlayerWeapons::SlotOf(int32_t weapon, const CCustomWeapons* custom) {
    if (weapon < 0 || weapon > kMaxWeaponNumber) {
        return -1;
    }
    int32_t slot = GetWeaponSlot(weapon, custom);
    return IsWeaponSlot(slot) ? slot : -1;
}

int32_t CPlayerWeapons::Store(int32_t weapon, int64_t ammo) {
    int32_t slot = SlotOf(weapon);
    if (slot < 0) {
        return -1;
    }
    m_anWeapons[slot] = static_cast<uint8_t>(weapon);
    m_anAmmo[slot] = ClampAmmo(ammo);
    return slot;
}

int64_t CPlayerWeapons::GiftAmmo(int32_t weapon, int32_t ammo) const {
    int32_t slot = SlotOf(weapon);
    if (slot == 0 || slot == 1) {
        return 1;  // melee weapons carry no rounds
    }
    if (slot > 1 && m_anWeapons[slot] == weapon) {
        // Widened before adding, since a large gift plus the held rounds could overflow 32 bits.
        return static_cast<int64_t>(ammo) + m_anAmmo[slot];
    }
    return ammo;
}

bool CPlayerWeapons::Remove(int32_t weapon) {
    int32_t slot = SlotOf(weapon);
    if (slot < 0) {
        return false;
    }
    if (m_anWeapons[slot] == weapon) {
        m_anWeapons[slot] = 0;
        m_anAmmo[slot] = 0;
        // The slot is emptied first, so removing the current weapon from slot 0 reloads the
        // current copy as empty.
        if (slot == m_nSlot) {
            SelectSlotZero();
        }
    }
    // Also true when the slot holds a different weapon, which is left alone.
    return true;
}

WeaponReport CPlayerWeapons::TakeReport(uint8_t weapon, uint16_t ammo, bool inStep) {
    for (int32_t slot = 1; slot < kWeaponSlotCount; slot++) {
        if (m_anAmmo[slot] == 0) {
            m_anWeapons[slot] = 0;
        }
    }
    int32_t slot = SlotOf(weapon);
    if (slot < 0) {
        SelectSlotZero();
        return WEAPON_REPORT_TAKEN;
    }
    m_nSlot = static_cast<uint8_t>(slot);
    m_nWeapon = weapon;
    m_nAmmo = ammo;
    WeaponReport report = WEAPON_REPORT_TAKEN;
    if (weapon != kUntestedWeapon && !inStep) {
        m_nWeapon = m_anWeapons[slot];
        m_nAmmo = m_anAmmo[slot];
    } else if (weapon != kUntestedWeapon && weapon != m_anWeapons[slot]) {
        // Returns before the write-back below, so the slot keeps the weapon and rounds it had.
        SelectSlotZero();
        return ammo > 0 ? WEAPON_REPORT_ACQUIRED : WEAPON_REPORT_NOT_HELD;
    } else if (weapon != kUntestedWeapon && slot != 0 && ammo > m_anAmmo[slot]) {
        m_nAmmo = m_anAmmo[slot];
        report = WEAPON_REPORT_AMMO_INCREASED;
    }
    // Fewer rounds than held are accepted as spent: with 30 in the slot, a report of 25 stores 25,
    // while 40 leaves 30.
    m_anWeapons[slot] = m_nWeapon;
    m_anAmmo[slot] = m_nAmmo;
    return report;
}

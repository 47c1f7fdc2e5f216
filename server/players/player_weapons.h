// What a player holds: one weapon and its ammunition in each of the ten
// weapon slots, and the current slot with the weapon and ammunition taken
// from it. The sync checks compare what the client reports with this, so
// only weapons stored here may ever be announced to the client.
#pragma once

#include <cstdint>

constexpr int32_t kWeaponSlotCount = 10;
constexpr int32_t kMaxWeaponAmmo = 50000;
// Weapon numbers travel as one byte.
constexpr int32_t kMaxWeaponNumber = 255;

// What the check of a client's weapon report found.
enum WeaponReport : uint8_t {
    WEAPON_REPORT_TAKEN,           // stored as reported, or overruled by the slot
    WEAPON_REPORT_NOT_HELD,        // a weapon its slot does not hold, empty: back to slot 0
    WEAPON_REPORT_ACQUIRED,        // a weapon its slot does not hold, with rounds
    WEAPON_REPORT_AMMO_INCREASED,  // more rounds than the slot holds: the slot's stand
};

class CCustomWeapons;

class CPlayerWeapons {
public:
    // custom: the server's custom weapons, which the slots of weapons 100
    // to 249 follow; null for none.
    explicit CPlayerWeapons(const CCustomWeapons* custom = nullptr) : m_pCustom(custom) {}

    uint8_t GetWeapon() const { return m_nWeapon; }
    uint16_t GetAmmo() const { return m_nAmmo; }
    uint8_t GetSlot() const { return m_nSlot; }
    // 0 for a slot outside 0 to 9, negative ones included.
    uint8_t GetWeaponAtSlot(int32_t slot) const;
    uint16_t GetAmmoAtSlot(int32_t slot) const;

    // Weapon 0, ammunition 0, slot 0 and all ten slots empty; the custom
    // weapons stay.
    void Reset();
    // Slots 0 to 9 only: the current slot with its weapon and ammunition.
    bool SelectSlot(int32_t slot);
    void SelectSlotZero() { SelectSlot(0); }

    // The weapon's slot, or -1 when it has none or its number does not fit
    // the byte the client is told it in.
    static int32_t SlotOf(int32_t weapon, const CCustomWeapons* custom);
    // The same with the custom weapons these slots follow.
    int32_t SlotOf(int32_t weapon) const { return SlotOf(weapon, m_pCustom); }
    // Puts the weapon with the ammunition held to 0..50000 into its slot and
    // answers the slot; -1 and nothing stored when SlotOf refuses it.
    int32_t Store(int32_t weapon, int64_t ammo);
    // What a gift of ammo rounds makes the slot hold: one round in slots 0
    // and 1, the rounds added to a slot already holding the weapon, else the
    // rounds alone.
    int64_t GiftAmmo(int32_t weapon, int32_t ammo) const;
    // Empties the weapon's slot when it holds this weapon; the current slot
    // falls back to slot 0 when it was that one. False when the weapon has
    // no slot.
    bool Remove(int32_t weapon);

    // A sync report of the current weapon and its rounds, judged against the
    // slots: a slot that ran out of rounds first loses its weapon (slot 0
    // keeps its own); a weapon without a slot goes to slot 0; weapon 34 is
    // not compared. In step, a weapon its slot does not hold, or more rounds
    // than the slot holds, are refused; out of step (the client may not yet
    // have seen the server's last weapon change) the slot's weapon and
    // rounds stand. What remains current is stored in its slot.
    WeaponReport TakeReport(uint8_t weapon, uint16_t ammo, bool inStep);

private:
    const CCustomWeapons* m_pCustom;
    uint8_t m_nWeapon = 0;
    uint16_t m_nAmmo = 0;
    uint8_t m_nSlot = 0;
    uint8_t m_anWeapons[kWeaponSlotCount] = {};
    uint16_t m_anAmmo[kWeaponSlotCount] = {};
};

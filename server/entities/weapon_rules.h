// Weapon rules: overrides of the built-in data values of weapons 0 to 33,
// kept in one map by the server object and sent to every client as message
// 222 when they change and to every player that joins.
#pragma once

#include <cstdint>

#include "server/entities/rule_values.h"

class CNetwork;
class COutgoingMessage;

// Entries one message 222 carries at most.
constexpr uint32_t MAX_WEAPON_RULES_PER_MESSAGE = MAX_RULES_PER_MESSAGE;
// The encoded value that marks a reset.
constexpr uint32_t WEAPON_RULE_RESET = RULE_VALUE_RESET;
// The weapon byte of the reset of everything, and the bit a field carries
// in the reset of one value.
constexpr uint8_t WEAPON_RULE_ALL_WEAPONS = 255;
constexpr uint8_t WEAPON_RULE_RESET_FIELD_BIT = 0x80;

// (weapon, field), ordered by weapon and then field.
typedef RuleKey WeaponRuleKey;
typedef RuleMap WeaponRuleMap;

// The owner is the weapon.
typedef RuleEntry<uint8_t> WeaponRuleEntry;

// Whole-number fields keep the low 32 bits of the value truncated toward
// zero (0 when out of range or not a number); the others the f32 bits.
uint32_t EncodeWeaponValue(int32_t field, double value);
double DecodeWeaponValue(int32_t field, uint32_t bits);

// The payload of message 222 with count entries (1 to 20).
void WriteWeaponRules(COutgoingMessage* out, const WeaponRuleEntry* entries, uint32_t count);

// One message with one entry; playerIndex -1 sends it to every player.
void SendWeaponRule(CNetwork& network, int playerIndex, uint8_t weapon, uint8_t field,
                    uint32_t value);
// The map as messages of up to 20 entries each, in map order.
void SendWeaponRules(CNetwork& network, int playerIndex, const WeaponRuleMap& rules);

// One server's overrides, each change sent to every client at once.
class CWeaponRules {
public:
    explicit CWeaponRules(CNetwork* network) : m_pNetwork(network) {}
    CWeaponRules(const CWeaponRules&) = delete;
    CWeaponRules& operator=(const CWeaponRules&) = delete;

    double GetValue(int32_t weapon, int32_t field) const;
    bool HasValue(int32_t weapon, int32_t field) const;
    // False, storing and sending nothing, unless 0 <= weapon <= 33 and
    // 1 <= field <= 25.
    bool SetValue(int32_t weapon, int32_t field, double value);
    bool ResetValue(int32_t weapon, int32_t field);
    bool ResetValues(int32_t weapon);
    void ResetAll();
    const WeaponRuleMap& GetRules() const { return m_Rules; }
    // Every override to one player (a joiner); nothing when there is none.
    void SendTo(int playerIndex) const;

private:
    CNetwork* m_pNetwork;
    WeaponRuleMap m_Rules;
};

// Weapon rules: overrides of the built-in data values of weapons 0 to 33,
// kept in one map for the whole server and sent to every client as message
// 222 when they change and to every player that joins.
#pragma once

#include <cstdint>

#include "server/entities/rule_values.h"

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

struct WeaponRuleEntry {
    uint8_t uWeapon;
    uint8_t uField;
    uint32_t uValue;
};

// Whole-number fields keep the low 32 bits of the value truncated toward
// zero (0 when out of range or not a number); the others the f32 bits.
uint32_t EncodeWeaponValue(int32_t field, double value);
double DecodeWeaponValue(int32_t field, uint32_t bits);

double GetWeaponValue(int32_t weapon, int32_t field);
bool HasWeaponValue(int32_t weapon, int32_t field);
// False, storing and sending nothing, unless 0 <= weapon <= 33 and
// 1 <= field <= 25.
bool SetWeaponValue(int32_t weapon, int32_t field, double value);
bool ResetWeaponValue(int32_t weapon, int32_t field);
bool ResetWeaponValues(int32_t weapon);
void ResetAllWeaponValues();
const WeaponRuleMap& GetWeaponRules();

// The payload of message 222 with count entries (1 to 20).
void WriteWeaponRules(COutgoingMessage* out, const WeaponRuleEntry* entries, uint32_t count);

// One message with one entry; playerIndex -1 sends it to every player.
void SendWeaponRule(int playerIndex, uint8_t weapon, uint8_t field, uint32_t value);
// The map as messages of up to 20 entries each, in map order.
void SendWeaponRules(int playerIndex, WeaponRuleMap rules);
// Every override to one player (a joiner); nothing when there is none.
void SendWeaponRulesTo(int playerIndex);

/*
 * Keeps the server's weapon overrides in one ordered map of encoded values, where a missing key
 * means that the built-in value applies. A change goes through the map and out to all players at
 * once, as a single entry holding either the encoded value or a reset marker. A joining player
 * gets the whole map in batches instead. Both ways end in SendEntries, which builds and sends the
 * message.
 */
#include "server/entities/weapon_rules.h"

#include "server/entities/weapon_table.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"

namespace {

WeaponRuleMap g_WeaponRules;

bool IsRuleWeapon(int32_t weapon) {
    return weapon >= 0 && weapon < WEAPON_TABLE_COUNT;
}

bool IsRuleField(int32_t field) {
    return field >= 1 && field <= WEAPON_FIELD_COUNT;
}

void SendEntries(int playerIndex, const WeaponRuleEntry* entries, uint32_t count) {
    COutgoingMessage message(ServerMessage::WeaponRules);
    WriteWeaponRules(&message, entries, count);
    g_pNetwork->SendToPlayer(playerIndex, message);
}

}  // namespace

// The field alone decides between whole number and f32, here and in DecodeWeaponValue, so bits
// must be decoded with the same field they were encoded with.
uint32_t EncodeWeaponValue(int32_t field, double value) {
    return EncodeRuleValue(IsIntegerWeaponField(field), value);
}

double DecodeWeaponValue(int32_t field, uint32_t bits) {
    return DecodeRuleValue(IsIntegerWeaponField(field), bits);
}

double GetWeaponValue(int32_t weapon, int32_t field) {
    WeaponRuleMap::const_iterator found = g_WeaponRules.find(WeaponRuleKey(weapon, field));
    if (found != g_WeaponRules.end()) {
        return DecodeWeaponValue(field, found->second);
    }
    return GetDefaultWeaponValue(static_cast<uint32_t>(weapon), field);
}

bool HasWeaponValue(int32_t weapon, int32_t field) {
    return g_WeaponRules.count(WeaponRuleKey(weapon, field)) != 0;
}

bool SetWeaponValue(int32_t weapon, int32_t field, double value) {
    // The range check also makes the narrowing to bytes below lossless, and keeps fields at 25 or
    // less, clear of the reset bit 0x80.
    if (!IsRuleWeapon(weapon) || !IsRuleField(field)) {
        return false;
    }
    uint32_t encoded = EncodeWeaponValue(field, value);
    g_WeaponRules[WeaponRuleKey(weapon, field)] = encoded;
    SendWeaponRule(-1, static_cast<uint8_t>(weapon), static_cast<uint8_t>(field), encoded);
    return true;
}

bool ResetWeaponValue(int32_t weapon, int32_t field) {
    WeaponRuleMap::iterator found = g_WeaponRules.find(WeaponRuleKey(weapon, field));
    if (found == g_WeaponRules.end()) {
        // Nothing to undo counts as success, and no message is sent.
        return true;
    }
    // The reset bit is added to the field number: field 3 goes out as 3 | 0x80 = 131.
    SendWeaponRule(-1, static_cast<uint8_t>(weapon),
                   static_cast<uint8_t>(field | WEAPON_RULE_RESET_FIELD_BIT), WEAPON_RULE_RESET);
    g_WeaponRules.erase(found);
    return true;
}

bool ResetWeaponValues(int32_t weapon) {
    // INT32_MIN sorts before every real field, so this finds the weapon's first override. With the
    // keys (4,7), (5,1), (5,9), (6,2) and weapon 5, first is (5,1) and last stops at (6,2).
    WeaponRuleMap::iterator first = g_WeaponRules.lower_bound(WeaponRuleKey(weapon, INT32_MIN));
    WeaponRuleMap::iterator last = first;
    while (last != g_WeaponRules.end() && last->first.first == weapon) {
        ++last;
    }
    if (first == last) {
        return true;
    }
    g_WeaponRules.erase(first, last);
    // Field 0 is no real field, so one entry stands for the reset of the whole weapon.
    SendWeaponRule(-1, static_cast<uint8_t>(weapon), 0, WEAPON_RULE_RESET);
    return true;
}

void ResetAllWeaponValues() {
    g_WeaponRules.clear();
    // Sent even when the map was already empty.
    SendWeaponRule(-1, WEAPON_RULE_ALL_WEAPONS, 0, WEAPON_RULE_RESET);
}

const WeaponRuleMap& GetWeaponRules() {
    return g_WeaponRules;
}

void WriteWeaponRules(COutgoingMessage* out, const WeaponRuleEntry* entries, uint32_t count) {
    // The count travels as one byte and must match the entries that follow.
    out->Write(static_cast<uint8_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        out->Write(entries[i].uWeapon);
        out->Write(entries[i].uField);
        out->Write(entries[i].uValue);
    }
}

void SendWeaponRule(int playerIndex, uint8_t weapon, uint8_t field, uint32_t value) {
    WeaponRuleEntry entry = {weapon, field, value};
    SendEntries(playerIndex, &entry, 1);
}

void SendWeaponRules(int playerIndex, WeaponRuleMap rules) {
    ForEachRuleBatch<WeaponRuleEntry>(
        rules,
        [](const WeaponRuleMap::value_type& rule) {
            return WeaponRuleEntry{static_cast<uint8_t>(rule.first.first),
                                   static_cast<uint8_t>(rule.first.second), rule.second};
        },
        [&](const WeaponRuleEntry* entries, uint32_t count) {
            SendEntries(playerIndex, entries, count);
        });
}

void SendWeaponRulesTo(int playerIndex) {
    if (!g_WeaponRules.empty()) {
        SendWeaponRules(playerIndex, g_WeaponRules);
    }
}

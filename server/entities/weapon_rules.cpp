/*
 * Keeps the weapon values that override the defaults and tells the clients of each change. Setting
 * and resetting alter the one map, m_Rules, and broadcast the change, while GetValue reads the map
 * first and the default after it. SendTo gives a single player everything the map holds. Values
 * are stored encoded, in the form in which they are sent.
 */
#include "server/entities/weapon_rules.h"

#include "server/entities/weapon_table.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"

namespace {

bool IsRuleWeapon(int32_t weapon) {
    return weapon >= 0 && weapon < WEAPON_TABLE_COUNT;
}

// Fields start at 1, which leaves 0 free to mean the whole weapon in a reset message.
bool IsRuleField(int32_t field) {
    return field >= 1 && field <= WEAPON_FIELD_COUNT;
}

void SendEntries(CNetwork& network, int playerIndex, const WeaponRuleEntry* entries,
                 uint32_t count) {
    COutgoingMessage message(ServerMessage::WeaponRules);
    WriteWeaponRules(&message, entries, count);
    network.SendToPlayer(playerIndex, message);
}

}  // namespace

uint32_t EncodeWeaponValue(int32_t field, double value) {
    return EncodeRuleValue(IsIntegerWeaponField(field), value);
}

double DecodeWeaponValue(int32_t field, uint32_t bits) {
    return DecodeRuleValue(IsIntegerWeaponField(field), bits);
}

double CWeaponRules::GetValue(int32_t weapon, int32_t field) const {
    WeaponRuleMap::const_iterator found = m_Rules.find(WeaponRuleKey(weapon, field));
    if (found != m_Rules.end()) {
        return DecodeWeaponValue(field, found->second);
    }
    // Pairs out of range are not refused here: SetValue keeps them out of the map, so they end at
    // this lookup. A negative weapon turns into a large unsigned number, -1 into 4294967295.
    return GetDefaultWeaponValue(static_cast<uint32_t>(weapon), field);
}

bool CWeaponRules::HasValue(int32_t weapon, int32_t field) const {
    return m_Rules.count(WeaponRuleKey(weapon, field)) != 0;
}

bool CWeaponRules::SetValue(int32_t weapon, int32_t field, double value) {
    if (!IsRuleWeapon(weapon) || !IsRuleField(field)) {
        return false;
    }
    // The stored bits are the sent bits, so GetValue answers with the decoded value, which may
    // differ slightly from the one given.
    uint32_t encoded = EncodeWeaponValue(field, value);
    m_Rules[WeaponRuleKey(weapon, field)] = encoded;
    SendWeaponRule(*m_pNetwork, -1, static_cast<uint8_t>(weapon), static_cast<uint8_t>(field),
                   encoded);
    return true;
}

bool CWeaponRules::ResetValue(int32_t weapon, int32_t field) {
    WeaponRuleMap::iterator found = m_Rules.find(WeaponRuleKey(weapon, field));
    if (found == m_Rules.end()) {
        // True here as well: the result does not tell whether there was a rule. Nothing changed,
        // so no message is sent.
        return true;
    }
    // A reset of one field carries an extra bit in the field number itself; the vehicle rules send
    // the plain field and mark the reset by value alone.
    SendWeaponRule(*m_pNetwork, -1, static_cast<uint8_t>(weapon),
                   static_cast<uint8_t>(field | WEAPON_RULE_RESET_FIELD_BIT), WEAPON_RULE_RESET);
    m_Rules.erase(found);
    return true;
}

bool CWeaponRules::ResetValues(int32_t weapon) {
    // Lands on the weapon's first rule or, if it has none, on a later weapon's rule or the end. In
    // that case the loop does not move and the range is empty.
    WeaponRuleMap::iterator first = m_Rules.lower_bound(WeaponRuleKey(weapon, INT32_MIN));
    WeaponRuleMap::iterator last = first;
    // The end test must stay first, as the end iterator may not be read.
    while (last != m_Rules.end() && last->first.first == weapon) {
        ++last;
    }
    if (first == last) {
        return true;
    }
    m_Rules.erase(first, last);
    SendWeaponRule(*m_pNetwork, -1, static_cast<uint8_t>(weapon), 0, WEAPON_RULE_RESET);
    return true;
}

void CWeaponRules::ResetAll() {
    m_Rules.clear();
    // Sent even when the map was already empty. One message stands for all weapons, so the clients
    // need no list of what was erased.
    SendWeaponRule(*m_pNetwork, -1, WEAPON_RULE_ALL_WEAPONS, 0, WEAPON_RULE_RESET);
}

void WriteWeaponRules(COutgoingMessage* out, const WeaponRuleEntry* entries, uint32_t count) {
    WriteRuleEntries(out, entries, count);
}

void SendWeaponRule(CNetwork& network, int playerIndex, uint8_t weapon, uint8_t field,
                    uint32_t value) {
    WeaponRuleEntry entry = {weapon, field, value};
    SendEntries(network, playerIndex, &entry, 1);
}

void SendWeaponRules(CNetwork& network, int playerIndex, const WeaponRuleMap& rules) {
    // Weapons travel as one byte, where the vehicle rules need two for their owners.
    ForEachRuleBatch<uint8_t>(rules, [&](const WeaponRuleEntry* entries, uint32_t count) {
        SendEntries(network, playerIndex, entries, count);
    });
}

void CWeaponRules::SendTo(int playerIndex) const {
    // A player hears nothing when no value is overridden.
    if (!m_Rules.empty()) {
        SendWeaponRules(*m_pNetwork, playerIndex, m_Rules);
    }
}

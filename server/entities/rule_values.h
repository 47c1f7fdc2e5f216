// What the weapon rules and the vehicle rules share: one map form, keyed by
// (owner, field) and ordered by owner and then field, the encoding of a
// rule's value into the 32 bits the clients receive, the entry a message
// carries with its writer, and the walk that cuts a map into messages of up
// to 20 entries.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

class COutgoingMessage;

// (owner, field), both compared as signed integers.
typedef std::pair<int32_t, int32_t> RuleKey;
typedef std::map<RuleKey, uint32_t> RuleMap;

// Entries one rule message carries at most.
constexpr uint32_t MAX_RULES_PER_MESSAGE = 20;
// The encoded value that marks a reset.
constexpr uint32_t RULE_VALUE_RESET = 0xFFFFFFFFu;

// A whole-number field keeps the low 32 bits of the value truncated toward
// zero (0 when that does not fit 64 bits or the value is not a number);
// any other field the bits of the value as an f32.
uint32_t EncodeRuleValue(bool wholeNumber, double value);
// A whole-number field reads its bits as an unsigned integer.
double DecodeRuleValue(bool wholeNumber, uint32_t bits);

// One entry of a rule message: the owner (a weapon as u8; a model or a
// vehicle's owner number as u16), the field and the encoded value.
template <class TOwner>
struct RuleEntry {
    TOwner uOwner;
    uint8_t uField;
    uint32_t uValue;
};

// The payload of a rule message: u8 count (1 to 20), then each entry's
// owner, field and value. Built for owners of u8 and u16.
template <class TOwner>
void WriteRuleEntries(COutgoingMessage* out, const RuleEntry<TOwner>* entries, uint32_t count);

// Walks the rules in map order and calls send(entries, count) for every 20
// entries and once more for the rest; never with count 0. Each entry keeps
// the low bits of its key that the owner's width holds.
template <class TOwner, class TSend>
void ForEachRuleBatch(const RuleMap& rules, TSend send) {
    RuleEntry<TOwner> batch[MAX_RULES_PER_MESSAGE];
    uint32_t filled = 0;
    for (const RuleMap::value_type& rule : rules) {
        batch[filled] = RuleEntry<TOwner>{static_cast<TOwner>(rule.first.first),
                                          static_cast<uint8_t>(rule.first.second), rule.second};
        if (++filled == MAX_RULES_PER_MESSAGE) {
            send(batch, filled);
            filled = 0;
        }
    }
    if (filled > 0) {
        send(batch, filled);
    }
}

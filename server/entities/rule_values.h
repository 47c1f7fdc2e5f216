// What the weapon rules and the vehicle rules share: one map form, keyed by
// (owner, field) and ordered by owner and then field, the encoding of a
// rule's value into the 32 bits the clients receive, and the walk that cuts
// a map into messages of up to 20 entries.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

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

// Walks the rules in map order and calls send(entries, count) for every 20
// entries and once more for the rest; never with count 0. make(rule) turns
// one map entry into the message's entry form.
template <class TEntry, class TMake, class TSend>
void ForEachRuleBatch(const RuleMap& rules, TMake make, TSend send) {
    TEntry batch[MAX_RULES_PER_MESSAGE];
    uint32_t filled = 0;
    for (const RuleMap::value_type& rule : rules) {
        batch[filled] = make(rule);
        if (++filled == MAX_RULES_PER_MESSAGE) {
            send(batch, filled);
            filled = 0;
        }
    }
    if (filled > 0) {
        send(batch, filled);
    }
}

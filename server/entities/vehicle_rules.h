// Vehicle rules: numbered values that override, for every vehicle of a
// model (fields 1 to 33) or for one vehicle (fields 1 to 34), the model's
// built-in values. The server does not interpret them: it keeps them,
// answers questions about them and tells the clients every override and
// every reset as message 220, and the clients apply them. The vehicle pool
// holds the model rules and each vehicle its own (vehicle_pool.h).
#pragma once

#include <cstdint>

#include "server/entities/rule_values.h"

class CNetwork;
class COutgoingMessage;

constexpr int32_t VEHICLE_RULE_FIRST_MODEL = 130;
constexpr int32_t VEHICLE_RULE_LAST_MODEL = 236;
// Fields 1 to 30 have built-in values per model; 31 to 33 follow world
// flags; 34 exists only for single vehicles.
constexpr int32_t VEHICLE_RULE_TABLE_FIELDS = 30;
constexpr int32_t VEHICLE_MODEL_RULE_FIELDS = 33;
constexpr int32_t VEHICLE_OWN_RULE_FIELDS = 34;
// A vehicle's own rules are keyed by its id plus this, so that on the wire
// they never meet a model number.
constexpr int32_t VEHICLE_RULE_OWNER_BASE = 10000;

// (owner, field): the owner is a model 130 to 236, or a vehicle id + 10000.
typedef RuleKey VehicleRuleKey;
typedef RuleMap VehicleRuleMap;

typedef RuleEntry<uint16_t> VehicleRuleEntry;

// Fields 12, 15, 16, 28, 29 and 30 hold whole numbers.
bool IsIntegerVehicleRuleField(int32_t field);
uint32_t EncodeVehicleRuleValue(int32_t field, double value);
double DecodeVehicleRuleValue(int32_t field, uint32_t bits);

// The built-in value of fields 1 to 30 of a model. Only the rows of models
// 130 and 236 are known; every other model, and any field outside 1 to 30,
// answers 0.0.
double GetDefaultVehicleRuleColumn(int32_t model, int32_t field);

// The payload of message 220 with count entries (1 to 20).
void WriteVehicleRules(COutgoingMessage* out, const VehicleRuleEntry* entries, uint32_t count);
// One message 220 with one entry; playerIndex -1 sends it to every player.
void SendVehicleRule(CNetwork& network, int playerIndex, uint16_t owner, uint8_t field,
                     uint32_t value);
// The map as messages of up to 20 entries each, in map order; nothing for
// an empty map.
void SendVehicleRules(CNetwork& network, int playerIndex, const VehicleRuleMap& rules);

/*
 * Converts rule values between doubles and the 32 bits that are stored and sent, looks up the
 * built-in values, and puts rule entries into messages. It keeps no changing state: the maps
 * belong to the callers. A single entry and a whole map take the same last step, SendEntries,
 * which builds one message per call.
 */
#include "server/entities/vehicle_rules.h"

#include "server/net/network.h"
#include "server/net/outgoing_message.h"

namespace {

// The model is searched for, while the values are reached by position, so a value's place in the
// row is its field number.
struct DefaultVehicleRuleRow {
    int32_t nModel;
    double afValues[VEHICLE_RULE_TABLE_FIELDS];
};

// The built-in values, one row per model, column = field - 1. The rows of
// the other models are not included (see README.md).
// clang-format off
const DefaultVehicleRuleRow DefaultVehicleRuleTable[] = {
    {130, {1700.0, 2.0,  5.0,  2.0,  0.0,   0.0,  0.0,  85.0,  0.85, 0.85,
           0.51,   5,    160.0, 20.0, 52,   68,   6.2,  0.6,   35.0, 1.7,
           0.08,   0.27, 0.23, 0.25, -0.15, 0.5,  0.25, 49163, 0,    1}},
    {236, {1200.0, 2.0,  4.5,  1.4,  0.0,   0.1,  -0.3, 70.0,     1.3,  0.89,
           0.5,    5,    230.0, 32.0, 82,   80,   11.1, 0.48,     30.0, 2.2,
           0.2,    0.4,  0.54, 0.25, -0.16, 0.5,  0.3,  16810369, 0,    0}},
};
// clang-format on

void SendEntries(CNetwork& network, int playerIndex, const VehicleRuleEntry* entries,
                 uint32_t count) {
    COutgoingMessage message(ServerMessage::VehicleRules);
    WriteVehicleRules(&message, entries, count);
    network.SendToPlayer(playerIndex, message);
}

}  // namespace

// Encoding and decoding both ask this list. Moving a field in or out of it changes how bits
// already stored are read, and the clients must read the field the same way.
bool IsIntegerVehicleRuleField(int32_t field) {
    switch (field) {
        case 12:
        case 15:
        case 16:
        case 28:
        case 29:
        case 30:
            return true;
        default:
            return false;
    }
}

uint32_t EncodeVehicleRuleValue(int32_t field, double value) {
    return EncodeRuleValue(IsIntegerVehicleRuleField(field), value);
}

double DecodeVehicleRuleValue(int32_t field, uint32_t bits) {
    return DecodeRuleValue(IsIntegerVehicleRuleField(field), bits);
}

double GetDefaultVehicleRuleColumn(int32_t model, int32_t field) {
    // Must come before the index below: field 0 would read before the array and field 31 past its
    // end.
    if (field < 1 || field > VEHICLE_RULE_TABLE_FIELDS) {
        return 0.0;
    }
    for (const DefaultVehicleRuleRow& row : DefaultVehicleRuleTable) {
        if (row.nModel == model) {
            // Model 236, field 13 reads element 12, which is 230.0.
            return row.afValues[field - 1];
        }
    }
    // A missing row looks the same as a true zero, such as field 5 of model 130.
    return 0.0;
}

void WriteVehicleRules(COutgoingMessage* out, const VehicleRuleEntry* entries, uint32_t count) {
    WriteRuleEntries(out, entries, count);
}

void SendVehicleRule(CNetwork& network, int playerIndex, uint16_t owner, uint8_t field,
                     uint32_t value) {
    VehicleRuleEntry entry = {owner, field, value};
    SendEntries(network, playerIndex, &entry, 1);
}

void SendVehicleRules(CNetwork& network, int playerIndex, const VehicleRuleMap& rules) {
    // A map of 45 rules leaves as three messages of 20, 20 and 5 entries.
    ForEachRuleBatch<uint16_t>(rules, [&](const VehicleRuleEntry* entries, uint32_t count) {
        SendEntries(network, playerIndex, entries, count);
    });
}

// The vehicle pool's rule operations: the model rules it keeps, each
// vehicle's own rules, the built-in values beneath both, and the 220
// messages that tell the clients of every change.
#include "server/entities/vehicle_pool.h"

#include "server/net/outgoing_message.h"

namespace {

// The world flag that gives each of fields 31 to 33 its default.
constexpr uint32_t kFlagMaskOfField[] = {0x0080, 0x0100, 0x0008};

// Both ends count: 130 and 236 pass, 129 and 237 fail. SetModelRule relies on this test before it
// narrows the model to 16 bits for the wire.
bool IsRuleModel(int32_t model) {
    return model >= VEHICLE_RULE_FIRST_MODEL && model <= VEHICLE_RULE_LAST_MODEL;
}

bool Has(const VehicleRuleMap& rules, int32_t owner, int32_t field) {
    return rules.count(VehicleRuleKey(owner, field)) != 0;
}

// The decoded rule, or fallback when there is none.
template <class F>
double ValueOr(const VehicleRuleMap& rules, int32_t owner, int32_t field, F&& fallback) {
    // The fallback runs on a miss alone, so a chain of these calls stops at the first level that
    // holds a rule. A stored rule wins even when it equals the value beneath it.
    VehicleRuleMap::const_iterator found = rules.find(VehicleRuleKey(owner, field));
    return found != rules.end() ? DecodeVehicleRuleValue(field, found->second) : fallback();
}

// Erases every rule of the owner; answers whether there was one.
bool EraseOwner(VehicleRuleMap* rules, int32_t owner) {
    // Keys sort by owner and then by field, so the two extreme field numbers enclose exactly this
    // owner's rules. With none, both bounds meet at the same place and the range is empty.
    VehicleRuleMap::iterator first = rules->lower_bound(VehicleRuleKey(owner, INT32_MIN));
    VehicleRuleMap::iterator last = rules->upper_bound(VehicleRuleKey(owner, INT32_MAX));
    if (first == last) {
        return false;
    }
    rules->erase(first, last);
    return true;
}

}  // namespace

double CVehiclePool::GetDefaultRuleValue(int32_t model, int32_t field) const {
    // This test also keeps the mask index below in bounds. Field 34 has no built-in value and
    // answers 0.0 here.
    if (!IsRuleModel(model) || field < 1 || field > VEHICLE_MODEL_RULE_FIELDS) {
        return 0.0;
    }
    if (field <= VEHICLE_RULE_TABLE_FIELDS) {
        return GetDefaultVehicleRuleColumn(model, field);
    }
    // Field 31 reads mask 0 (31 - 30 - 1) and field 33 reads mask 2. The flag is read at each
    // call, so the answer follows a later change of the world flag.
    return GetWorldFlag(kFlagMaskOfField[field - VEHICLE_RULE_TABLE_FIELDS - 1]) ? 1.0 : 0.0;
}

double CVehiclePool::GetModelRuleValue(int32_t model, int32_t field) const {
    return ValueOr(GetModelRules(), model, field,
                   [&] { return GetDefaultRuleValue(model, field); });
}

double CVehiclePool::GetVehicleRuleValue(const CVehicle* vehicle, int32_t field) const {
    // The vehicle's own rule comes first, then its model's, then the built-in value. Field 34 can
    // never have a model rule, so without an own rule it falls through both levels to 0.0.
    return ValueOr(vehicle->GetRuleMap(), vehicle->GetRuleOwner(), field,
                   [&] { return GetModelRuleValue(vehicle->GetModel(), field); });
}

bool CVehiclePool::HasModelRule(int32_t model, int32_t field) const {
    return Has(GetModelRules(), model, field);
}

bool CVehiclePool::HasVehicleRule(const CVehicle* vehicle, int32_t field) const {
    return Has(vehicle->GetRuleMap(), vehicle->GetRuleOwner(), field);
}

bool CVehiclePool::SetModelRule(int32_t model, int32_t field, double value) {
    if (!IsRuleModel(model) || field < 1 || field > VEHICLE_MODEL_RULE_FIELDS) {
        return false;
    }
    // The same encoded bits are stored and sent, so later answers are decoded from what the
    // clients were told. A double that does not survive 32 bits comes back changed.
    uint32_t encoded = EncodeVehicleRuleValue(field, value);
    State().modelRules[VehicleRuleKey(model, field)] = encoded;
    SendVehicleRule(*m_pNetwork, -1, static_cast<uint16_t>(model), static_cast<uint8_t>(field),
                    encoded);
    return true;
}

bool CVehiclePool::SetVehicleRule(CVehicle* vehicle, int32_t field, double value) {
    // The limit is 34 here, not 33, and the vehicle's model is not tested: a vehicle of any model
    // may carry its own rules.
    if (field < 1 || field > VEHICLE_OWN_RULE_FIELDS) {
        return false;
    }
    uint32_t encoded = EncodeVehicleRuleValue(field, value);
    vehicle->GetRuleMap()[VehicleRuleKey(vehicle->GetRuleOwner(), field)] = encoded;
    SendRuleToViewers(vehicle, field, encoded);
    return true;
}

void CVehiclePool::ResetAllRules() {
    State().modelRules.clear();
    for (int32_t id = kFirstId; id < kFirstId + kCapacity; id++) {
        if (CVehicle* vehicle = Get(id)) {
            vehicle->GetRuleMap().clear();
        }
    }
    // One message covers every model and vehicle. Owner 0 is neither a model (130 and up) nor a
    // vehicle (10000 and up), and field 0 is no real field. It goes out even when no rule was
    // held.
    SendVehicleRule(*m_pNetwork, -1, 0, 0, RULE_VALUE_RESET);
}

void CVehiclePool::ResetModelRules(int32_t model) {
    // The model needs no range test: SetModelRule lets no other model into the map, so a foreign
    // number erases nothing and sends nothing. Field 0 in the message stands for all the model's
    // fields.
    if (EraseOwner(&State().modelRules, model)) {
        SendVehicleRule(*m_pNetwork, -1, static_cast<uint16_t>(model), 0, RULE_VALUE_RESET);
    }
}

void CVehiclePool::ResetModelRule(int32_t model, int32_t field) {
    VehicleRuleMap::iterator found = State().modelRules.find(VehicleRuleKey(model, field));
    if (found == State().modelRules.end()) {
        return;
    }
    SendVehicleRule(*m_pNetwork, -1, static_cast<uint16_t>(model), static_cast<uint8_t>(field),
                    RULE_VALUE_RESET);
    State().modelRules.erase(found);
}

void CVehiclePool::ResetVehicleRules(CVehicle* vehicle) {
    if (EraseOwner(&vehicle->GetRuleMap(), vehicle->GetRuleOwner())) {
        SendRuleToViewers(vehicle, 0, RULE_VALUE_RESET);
    }
}

void CVehiclePool::ResetVehicleRule(CVehicle* vehicle, int32_t field) {
    VehicleRuleMap& rules = vehicle->GetRuleMap();
    VehicleRuleMap::iterator found = rules.find(VehicleRuleKey(vehicle->GetRuleOwner(), field));
    if (found == rules.end()) {
        return;
    }
    // Only a rule that was really there is announced; resetting an absent one stays silent.
    SendRuleToViewers(vehicle, field, RULE_VALUE_RESET);
    rules.erase(found);
}

void CVehiclePool::SendModelRulesTo(int playerIndex) const {
    SendVehicleRules(*m_pNetwork, playerIndex, GetModelRules());
}

void CVehiclePool::SendVehicleRulesTo(int playerIndex, const CVehicle* vehicle) const {
    SendVehicleRules(*m_pNetwork, playerIndex, vehicle->GetRuleMap());
}

void CVehiclePool::SendRuleToViewers(const CVehicle* vehicle, int32_t field, uint32_t value) const {
    // The owner on the wire is the id plus the base, so vehicle 7 goes out as 10007. Model rules
    // go to every player, but these go just to the vehicle's viewers; SendVehicleRulesTo gives a
    // single player the whole set.
    VehicleRuleEntry entry = {static_cast<uint16_t>(vehicle->GetRuleOwner()),
                              static_cast<uint8_t>(field), value};
    COutgoingMessage message(ServerMessage::VehicleRules);
    WriteVehicleRules(&message, &entry, 1);
    vehicle->SendMessageToViewers(message);
}

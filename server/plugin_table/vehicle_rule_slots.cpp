// Slots 296 to 306 of the plugin function table: the vehicle rules, per
// model and per vehicle. A model or field out of range changes nothing, and
// the slot still answers 1; only a missing vehicle (or, before the server
// exists, a missing pool) answers the missing value.
#include "server/core/server.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/slot_lookup.h"

namespace {

CVehiclePool* Pool() {
    return PoolOf(&CServer::GetVehiclePool);
}

// Runs act on the pool and answers 1, or answers 0 when there is none.
template <class F>
int32_t OnPool(F&& act) {
    CVehiclePool* pool = Pool();
    if (pool == nullptr) {
        return 0;
    }
    act(pool);
    return 1;
}

// Runs act on the pool and the vehicle and answers 1, or 0 when either is
// missing.
template <class F>
int32_t OnVehicle(int32_t vehicleId, F&& act) {
    CVehiclePool* pool = Pool();
    CVehicle* vehicle = FindInPool(pool, vehicleId);
    if (vehicle == nullptr) {
        return 0;
    }
    act(pool, vehicle);
    return 1;
}

// ---------------------------------------------------------------------------
// Model rules

int32_t ZORV_CDECL ResetAllVehicleRules() {
    return OnPool([](CVehiclePool* pool) { pool->ResetAllRules(); });
}

int32_t ZORV_CDECL IsModelRuleSet(int32_t model, int32_t rule) {
    CVehiclePool* pool = Pool();
    return pool != nullptr && pool->HasModelRule(model, rule) ? 1 : 0;
}

int32_t ZORV_CDECL SetModelRule(int32_t model, int32_t rule, double value) {
    return OnPool([&](CVehiclePool* pool) { pool->SetModelRule(model, rule, value); });
}

double ZORV_CDECL GetModelRule(int32_t model, int32_t rule) {
    CVehiclePool* pool = Pool();
    return pool != nullptr ? pool->GetModelRuleValue(model, rule) : 0.0;
}

int32_t ZORV_CDECL ResetModelRule(int32_t model, int32_t rule) {
    return OnPool([&](CVehiclePool* pool) { pool->ResetModelRule(model, rule); });
}

int32_t ZORV_CDECL ResetModelRules(int32_t model) {
    return OnPool([&](CVehiclePool* pool) { pool->ResetModelRules(model); });
}

// ---------------------------------------------------------------------------
// Rules of one vehicle

int32_t ZORV_CDECL IsVehicleRuleSet(int32_t vehicleId, int32_t rule) {
    CVehiclePool* pool = Pool();
    CVehicle* vehicle = FindInPool(pool, vehicleId);
    return vehicle != nullptr && pool->HasVehicleRule(vehicle, rule) ? 1 : 0;
}

int32_t ZORV_CDECL SetVehicleRule(int32_t vehicleId, int32_t rule, double value) {
    return OnVehicle(vehicleId, [&](CVehiclePool* pool, CVehicle* vehicle) {
        pool->SetVehicleRule(vehicle, rule, value);
    });
}

double ZORV_CDECL GetVehicleRule(int32_t vehicleId, int32_t rule) {
    CVehiclePool* pool = Pool();
    CVehicle* vehicle = FindInPool(pool, vehicleId);
    return vehicle != nullptr ? pool->GetVehicleRuleValue(vehicle, rule) : 0.0;
}

int32_t ZORV_CDECL ResetVehicleRule(int32_t vehicleId, int32_t rule) {
    return OnVehicle(vehicleId, [&](CVehiclePool* pool, CVehicle* vehicle) {
        pool->ResetVehicleRule(vehicle, rule);
    });
}

int32_t ZORV_CDECL ResetVehicleRules(int32_t vehicleId) {
    return OnVehicle(
        vehicleId, [](CVehiclePool* pool, CVehicle* vehicle) { pool->ResetVehicleRules(vehicle); });
}

}  // namespace

void FillVehicleRulePluginSlots(PluginFunctionTable* pTable) {
    pTable->ResetAllVehicleRules = ResetAllVehicleRules;
    pTable->IsModelRuleSet = IsModelRuleSet;
    pTable->SetModelRule = SetModelRule;
    pTable->GetModelRule = GetModelRule;
    pTable->ResetModelRule = ResetModelRule;
    pTable->ResetModelRules = ResetModelRules;
    pTable->IsVehicleRuleSet = IsVehicleRuleSet;
    pTable->SetVehicleRule = SetVehicleRule;
    pTable->GetVehicleRule = GetVehicleRule;
    pTable->ResetVehicleRule = ResetVehicleRule;
    pTable->ResetVehicleRules = ResetVehicleRules;
}

// The function table's slots. Until the family of a slot is built, its slot
// answers what the slot answers for a missing entity, so that no slot pointer
// is ever null and a plugin compiled against the full table runs unchanged.
#include <cstddef>
#include <cstring>

#include "server/plugins/missing_slot_values.h"
#include "server/plugins/plugin_slots.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

ZORV_DEFINE_MISSING_SLOTS()

}  // namespace

void FillMissingPluginSlots(PluginFunctionTable* pTable) {
#define ZORV_SET_MISSING_SLOT(index, result, name, params, missing) pTable->name = Missing_##name;
    ZORV_PLUGIN_FUNCTIONS(ZORV_SET_MISSING_SLOT)
#undef ZORV_SET_MISSING_SLOT
}

void ResetPluginFunctionTable(PluginFunctionTable* pTable) {
    std::memset(pTable, 0, sizeof(*pTable));
    pTable->structSize = sizeof(PluginFunctionTable);
    FillMissingPluginSlots(pTable);
}

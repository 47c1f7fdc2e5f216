// The function table's slots. Until the family of a slot is built, its slot
// answers what the slot answers for a missing entity, so that no slot pointer
// is ever null and a plugin compiled against the full table runs unchanged.
#include <cstddef>
#include <cstring>

#include "server/plugins/plugin_slots.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

#define ZORV_NULL nullptr
#define ZORV_MISSING_VALUE(v) return v;
#define ZORV_MISSING_NOTHING return;
#define ZORV_MISSING_NO_EXPORTS(sizeOut) \
    if (sizeOut != nullptr) {            \
        *sizeOut = 0;                    \
    }                                    \
    return nullptr;
#define ZORV_MISSING_EMPTY_TEXT(buf) \
    if (buf != nullptr) {            \
        buf[0] = '\0';               \
    }                                \
    return 0;
#define ZORV_MISSING_ZERO_OUT3(x, y, z) \
    ZeroEach(x, y, z);                  \
    return 0;
#define ZORV_MISSING_ZERO_OUT4(a, b, c, d) \
    ZeroEach(a, b, c, d);                  \
    return 0;

namespace {

// Writes zero through every out-pointer that is not null.
template <class... T>
void ZeroEach(T*... pOut) {
    ((pOut != nullptr ? static_cast<void>(*pOut = T()) : static_cast<void>(0)), ...);
}

#define ZORV_DEFINE_MISSING_SLOT(index, result, name, params, missing) \
    result ZORV_CDECL Missing_##name params {                          \
        missing                                                        \
    }
ZORV_PLUGIN_FUNCTIONS(ZORV_DEFINE_MISSING_SLOT)
#undef ZORV_DEFINE_MISSING_SLOT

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

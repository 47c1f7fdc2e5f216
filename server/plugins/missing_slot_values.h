// What each slot of the function table answers for a missing entity, as the
// table's list writes it (its last column): the bodies that the list's
// ZORV_MISSING_* words stand for. The host's missing-value slots are built
// from them, and so are the checks of test plugins that compare a slot's
// answer with its missing value.
#pragma once

#include "server/plugins/zorv_plugin_api.h"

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
    ZorvZeroEach(x, y, z);              \
    return 0;
#define ZORV_MISSING_ZERO_OUT4(a, b, c, d) \
    ZorvZeroEach(a, b, c, d);              \
    return 0;

// Writes zero through every out-pointer that is not null.
template <class... T>
inline void ZorvZeroEach(T*... pOut) {
    ((pOut != nullptr ? static_cast<void>(*pOut = T()) : static_cast<void>(0)), ...);
}

// Defines Missing_<name> for every slot: the operation that answers the
// slot's missing value (use inside an unnamed namespace).
#define ZORV_DEFINE_MISSING_SLOT(index, result, name, params, missing) \
    result ZORV_CDECL Missing_##name params {                          \
        missing                                                        \
    }
#define ZORV_DEFINE_MISSING_SLOTS() ZORV_PLUGIN_FUNCTIONS(ZORV_DEFINE_MISSING_SLOT)

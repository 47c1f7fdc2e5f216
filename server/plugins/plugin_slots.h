// The function table's slots that answer their missing value: every slot
// starts with one, so that no slot pointer is ever null.
#pragma once

#include "server/plugins/zorv_plugin_api.h"

// Zeroes the table, writes structSize and points every slot at the operation
// that answers the slot's missing value.
void ResetPluginFunctionTable(PluginFunctionTable* pTable);

// Points every slot at the operation that answers its missing value.
void FillMissingPluginSlots(PluginFunctionTable* pTable);

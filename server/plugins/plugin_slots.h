// The operations of the plugin function table.
#pragma once

#include "server/plugins/zorv_plugin_api.h"

// Writes structSize and every slot: the implemented operations, and for the
// others an operation that answers the slot's missing value. No slot is null.
void FillPluginFunctionTable(PluginFunctionTable* pTable);

// Points every slot at the operation that answers its missing value.
void FillMissingPluginSlots(PluginFunctionTable* pTable);

// Slots 0 to 44: version, settings, plugin registry, time, log lines, plugin
// commands, chat and game texts, server texts, shutdown and world settings.
void FillServerPluginSlots(PluginFunctionTable* pTable);

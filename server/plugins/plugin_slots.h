// The operations of the plugin function table.
#pragma once

#include "server/plugins/zorv_plugin_api.h"

// Writes structSize and every slot: the implemented operations, and for the
// others an operation that answers the slot's missing value. No slot is null.
void FillPluginFunctionTable(PluginFunctionTable* pTable);

// Points every slot at the operation that answers its missing value.
void FillMissingPluginSlots(PluginFunctionTable* pTable);

// Slots 0 to 20: version, settings, plugin registry, time, log lines, plugin
// commands, chat and game texts, server texts and shutdown.
void FillServerPluginSlots(PluginFunctionTable* pTable);

// Slots 21 to 44: world bounds, extra settings, game clock, world floats and
// byte, vehicle respawn height.
void FillWorldPluginSlots(PluginFunctionTable* pTable);

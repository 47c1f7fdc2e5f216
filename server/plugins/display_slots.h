// The world, display and rule slots of the plugin function table.
#pragma once

#include "server/plugins/zorv_plugin_api.h"

// Slots 45 to 78, 345 and 346: the world-option bits and the announcement
// switches.
void FillWorldOptionPluginSlots(PluginFunctionTable* pTable);

// Slots 83 to 91: stream keys and weapon rules.
void FillRulePluginSlots(PluginFunctionTable* pTable);

// Slots 92 to 117: key bindings, map markers, on-screen images and texts,
// channel entries.
void FillDisplayPluginSlots(PluginFunctionTable* pTable);

// The families of the function table for the world's placed entities.
#pragma once

#include "server/plugins/zorv_plugin_api.h"

// Slots 323 to 344: objects.
void FillObjectPluginSlots(PluginFunctionTable* pTable);
// Slots 350 to 373: checkpoints and spheres.
void FillPlacePluginSlots(PluginFunctionTable* pTable);

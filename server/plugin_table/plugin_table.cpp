/*
 * Assembles the table of functions that plugins call through, by passing one caller-owned table to
 * each family's fill function.
 */
#include "server/plugin_table/plugin_table.h"

#include "server/plugins/plugin_slots.h"

void FillPluginFunctionTable(PluginFunctionTable* pTable) {
    // Every slot first answers its missing value; the built families then
    // take their slots over.
    ResetPluginFunctionTable(pTable);
    // The reset must stay ahead of these calls, or it would wipe their slots. The families' slot
    // ranges in the header do not overlap.
    FillServerPluginSlots(pTable);
    FillWorldPluginSlots(pTable);
    FillWorldOptionPluginSlots(pTable);
    FillRulePluginSlots(pTable);
    FillDisplayPluginSlots(pTable);
    FillClassPluginSlots(pTable);
    FillPlayerPluginSlots(pTable);
    FillPlayerStatePluginSlots(pTable);
    FillPlayerWeaponPluginSlots(pTable);
    FillVehiclePluginSlots(pTable);
    FillPlayerVehiclePluginSlots(pTable);
    FillVehicleRulePluginSlots(pTable);
    FillObjectPluginSlots(pTable);
    FillPlacePluginSlots(pTable);
    FillEffectPluginSlots(pTable);
    FillPickupPluginSlots(pTable);
}

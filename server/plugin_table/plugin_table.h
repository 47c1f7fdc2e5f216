// The built families of the function table. They reach the server object and
// its pools, so they sit above every subsystem; main hands FillPluginFunctionTable
// to the plugin host, which installs it over the missing-value slots.
#pragma once

#include "server/plugins/zorv_plugin_api.h"

// Every slot: the implemented operations over the missing-value ones.
void FillPluginFunctionTable(PluginFunctionTable* pTable);

// Slots 0 to 20: version, settings, plugin registry, time, log lines, plugin
// commands, chat and game texts, server texts and shutdown.
void FillServerPluginSlots(PluginFunctionTable* pTable);

// Slots 21 to 44: world bounds, extra settings, game clock, world floats and
// byte, vehicle respawn height.
void FillWorldPluginSlots(PluginFunctionTable* pTable);

// Slots 45 to 78, 345 and 346: the world-option bits and the announcement
// switches.
void FillWorldOptionPluginSlots(PluginFunctionTable* pTable);

// Slots 83 to 91: stream keys and weapon rules.
void FillRulePluginSlots(PluginFunctionTable* pTable);

// Slots 92 to 117: key bindings, map markers, on-screen images and texts,
// channel entries.
void FillDisplayPluginSlots(PluginFunctionTable* pTable);

// Slots 79, 80 and 118 to 124: the default of player option bit 0x0100,
// class selection, the classes and the spawn screen.
void FillClassPluginSlots(PluginFunctionTable* pTable);

// Slots 125 to 165 and 349: administration and bans, identity, worlds, class
// and spawning, money, score, ping, the client flag and stat, the level.
void FillPlayerPluginSlots(PluginFunctionTable* pTable);

// Slots 166 to 186 and 189 to 211: health, armour, movement, what the last
// sync reported, the vehicle seat state and the player option word.
void FillPlayerStatePluginSlots(PluginFunctionTable* pTable);

// Slots 212 to 224, 226 and 229 to 232: weapons, camera, level, away flag,
// spectating and the redirect.
void FillPlayerWeaponPluginSlots(PluginFunctionTable* pTable);

// Slots 233 to 241, 243, 244, 246 to 295, 347 and 348: vehicles.
void FillVehiclePluginSlots(PluginFunctionTable* pTable);

// Slots 187, 188 and 227: players and vehicle seats.
void FillPlayerVehiclePluginSlots(PluginFunctionTable* pTable);

// Slots 296 to 306: vehicle rules, per model and per vehicle.
void FillVehicleRulePluginSlots(PluginFunctionTable* pTable);

// Slots 323 to 344: objects.
void FillObjectPluginSlots(PluginFunctionTable* pTable);

// Slots 350 to 373: checkpoints and spheres.
void FillPlacePluginSlots(PluginFunctionTable* pTable);

// Slots 81, 82, 225 and 228: explosions and sounds near a point, a byte pair
// to a player's viewers, and the object a player stands on.
void FillEffectPluginSlots(PluginFunctionTable* pTable);

// Slots 307 to 322: pickups.
void FillPickupPluginSlots(PluginFunctionTable* pTable);

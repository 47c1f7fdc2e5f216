/*
 * Zorv server plugin interface.
 *
 * A plugin is a shared library that exports
 *
 *     uint32_t ZORV_CDECL ZorvPluginInit(PluginFunctionTable* functions,
 *                                        PluginCallbackTable* callbacks,
 *                                        PluginInfo* info);
 *
 * The server loads it from "plugins/<name>.dll" (relative to its working
 * folder), calls the entry point once while it starts, and treats a non-zero
 * answer as success. The plugin fills the callback entries it wants; null
 * entries are skipped. It may keep all three pointers for the whole run.
 *
 * Conventions:
 * - Every operation and callback uses the cdecl calling convention and takes
 *   no context argument. Operations are called on the server's main thread
 *   only: from ZorvPluginInit and from callbacks.
 * - A "bool" argument is a 32-bit integer of which any non-zero value means
 *   true; a bool result is 0 or 1.
 * - During ZorvPluginInit only GetServerVersion, ExportFunctions,
 *   GetNumberOfPlugins, GetPluginInfo, FindPlugin, GetPluginExports, GetTime,
 *   LogMessage, SendPluginCommand and ShutdownServer act; the others answer
 *   their missing value until the initialise callback.
 * - An operation whose id names nothing answers the value in the last
 *   column of ZORV_PLUGIN_FUNCTIONS (see there).
 *
 * Layout: in a 32-bit x86 build the records are exactly the server's binary
 * interface (PluginFunctionTable 1500 bytes, PluginCallbackTable 184,
 * PluginInfo 44, ServerSettings 144; 32-bit pointers, each argument one 32-bit
 * stack word, doubles two). Other builds keep the field order with native
 * pointers, and the server sets structSize to sizeof of each table.
 *
 * The header is plain C and C++.
 */
#ifndef ZORV_PLUGIN_API_H
#define ZORV_PLUGIN_API_H

#include <stdint.h>

#if defined(__i386__)
/* On 32-bit x86 the convention decides who clears the stack. With cdecl the caller does, which the
   slots with a variable argument list (8 to 11) need, since only the caller knows how many
   arguments it pushed. Naming it in the types keeps host and plugin agreed even if one of them is
   built with another default convention. Elsewhere the macro is empty, because the attribute has a
   meaning on 32-bit x86 only and the platform's usual convention applies. */
#define ZORV_CDECL __attribute__((cdecl))
#else
#define ZORV_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An enum rather than typed constants, because the header must also compile as C, where a const
   int is no constant expression and could not size an array at file scope. The values are ints in
   both languages, and the host compares them directly with its int32_t indexes and counts. */
enum {
    /* Sizes the host's per-plugin arrays: records, callback tables, export pointers, export sizes
       and library handles. LoadPlugin refuses a further plugin once the count reaches this value,
       so the highest index is 49. Changing it leaves the layout of the tables and records alone,
       but the range given at pluginId has to follow. */
    ZORV_MAX_PLUGINS = 50,
    /* The limit that FindPlugin hands to its comparison, and so the number of bytes it may read
       from PluginInfo's name. That array spells its size out as 32, so the two must change
       together: a larger value here would let the comparison run on into the reserved bytes behind
       the name. */
    ZORV_PLUGIN_NAME_SIZE = 32,
    /* The slots run from 0 to 373, so the count is one more than the number of the last row. It
       fits the table size: 374 pointers of 4 bytes after the 4-byte structSize make 1500. The list
       does not derive it, so a row added at the end needs this number raised by hand, together
       with the size check below. */
    ZORV_PLUGIN_FUNCTION_COUNT = 374,
    /* Callback entries are numbered from 1, so here the count equals the number of the last row,
       unlike the slots, which start at 0. It includes entry 24, which holds its place without
       being called. With 4-byte pointers the table takes 4 + 45 x 4 = 184 bytes. Like the slot
       count, it must be kept in step with the list by hand. */
    ZORV_PLUGIN_CALLBACK_COUNT = 45
};

/* Describes one loaded plugin to the others. */
typedef struct PluginInfo {
    /* Written by the host in ResetRecords before the entry point sees the record. The record holds
       no pointers, only 32-bit numbers and bytes, so its size is 4 + 4 + 32 + 4 = 44 in 64-bit
       builds too, unlike that of the two function tables. */
    uint32_t structSize; /* 44 */
    /* The same number indexes the host's arrays and is what a plugin passes to ExportFunctions,
       and what others pass to GetPluginInfo and GetPluginExports. It is assigned before
       ZorvPluginInit runs, so the plugin can use it there. An id is final only when the entry
       point succeeds: if the second plugin of three refuses, the third is given id 1, not 2. Ids
       therefore depend on the list and on what loaded; FindPlugin by name is the way to reach a
       particular plugin. */
    int32_t pluginId;    /* load index, 0 to 49 */
    /* The host clears the whole array before it copies the name in, so a shorter name is followed
       by zeros up to the end and the last byte stays zero. The name carries neither the "plugins/"
       folder nor the ".dll" ending, which LoadPlugin adds only to the path. A listed name may have
       31 characters while the record holds 30, so a name of 31 is known to FindPlugin by its first
       30. Letter case is kept as listed and ignored only in the search. */
    char name[32];       /* name as listed, at most 30 characters, zero-filled */
    /* Sits at offset 40 and brings the record to 44 bytes. The bytes belong to the agreed layout:
       taking them out would shrink the record to 40, and plugins compiled against the 44-byte form
       would disagree with the host about how much memory a PluginInfo takes. */
    uint8_t reserved[4]; /* zero; the server never reads it */
} PluginInfo;

/* Filled by GetServerSettings in memory that the plugin owns. */
typedef struct ServerSettings {
    /* The direction is the reverse of the other structures: there the host announces its size to
       the plugin, while this record lives in the plugin's memory and the plugin fills the field
       in. A plugin should not expect GetServerSettings to supply it. The field still has to stay
       first, since the offsets of all the others count from behind it. */
    uint32_t structSize; /* set by the plugin; the server leaves it alone */
    /* Takes offsets 4 to 131, with room for 127 characters and a terminator. The size is part of
       the layout: the three numbers behind it start at 132, and a longer array would move them
       all. As 4 + 128 is a multiple of 4, no padding is needed before maxPlayers. */
    char serverName[128];
    /* Unsigned here, while SetMaxPlayers and GetMaxPlayers in the function table use int32_t, so a
       plugin that compares the two should convert one of them. The width is the same, and with it
       the offset of 132. */
    uint32_t maxPlayers;
    /* Kept in a full 32-bit field although a port number needs only 16 bits, so the record
       consists of whole words and has no gap before flags. RedirectPlayerToServer takes its port
       in the same width, so a value can be passed on without a conversion. */
    uint32_t port;
    /* The last word, at offset 140, which ends the record at 144. Plugins get nothing from its
       value, but the field cannot be dropped: the host would then fill a shorter record than the
       one plugins were compiled with. */
    uint32_t flags; /* always 0 */
} ServerSettings;

/*
 * The callbacks, in table order: X(entry number, result, name, parameters).
 * Entry k sits at offset 4 x k in the 32-bit layout. Entry 24 is never
 * called. Texts are valid only during the call.
 */
#define ZORV_PLUGIN_CALLBACKS(X)                                                                   \
    X(1, int32_t, OnServerInitialise, (void))                                                      \
    X(2, void, OnServerShutdown, (void))                                                           \
    X(3, void, OnServerFrame, (float elapsedSeconds))                                              \
    X(4, void, OnPlayerConnect, (int32_t playerId))                                                \
    X(5, void, OnPlayerDisconnect, (int32_t playerId, int32_t reason))                             \
    X(6, void, OnPlayerClientFlagSet, (int32_t playerId))                                          \
    X(7, void, OnPlayerClientFlagCleared, (int32_t playerId))                                      \
    X(8, int32_t, OnPlayerRequestClass, (int32_t playerId, int32_t classIndex))                    \
    X(9, int32_t, OnPlayerRequestSpawn, (int32_t playerId))                                        \
    X(10, void, OnPlayerSpawn, (int32_t playerId))                                                 \
    X(11, void, OnPlayerDeath,                                                                     \
      (int32_t playerId, int32_t killerId, int32_t reason, int32_t bodyPart))                      \
    X(12, void, OnPlayerUpdate, (int32_t playerId, int32_t updateType))                            \
    X(13, int32_t, OnPlayerRequestEnterVehicle,                                                    \
      (int32_t playerId, int32_t vehicleId, int32_t seat))                                         \
    X(14, void, OnPlayerEnterVehicle, (int32_t playerId, int32_t vehicleId, int32_t seat))         \
    X(15, void, OnPlayerExitVehicle, (int32_t playerId, int32_t vehicleId))                        \
    X(16, void, OnPlayerNameChange, (int32_t playerId, const char* oldName, const char* newName))  \
    X(17, void, OnPlayerStateChange, (int32_t playerId, int32_t oldState, int32_t newState))       \
    X(18, void, OnPlayerActionChange, (int32_t playerId, int32_t oldAction, int32_t newAction))    \
    X(19, void, OnPlayerStatusBit0Change, (int32_t playerId, int32_t value))                       \
    X(20, void, OnPlayerStatusBit1Change, (int32_t playerId, int32_t value))                       \
    X(21, void, OnPlayerKeysChange, (int32_t playerId, int32_t oldKeys, int32_t newKeys))          \
    X(22, int32_t, OnPickupPickAttempt, (int32_t pickupId, int32_t playerId))                      \
    X(23, void, OnPickupPicked, (int32_t pickupId, int32_t playerId))                              \
    X(24, void, ReservedCallback24, (void))                                                        \
    X(25, void, OnVehicleUpdate, (int32_t vehicleId, int32_t updateType))                          \
    X(26, void, OnVehicleExplode, (int32_t vehicleId))                                             \
    X(27, void, OnVehicleRespawn, (int32_t vehicleId))                                             \
    X(28, void, OnObjectShot, (int32_t objectId, int32_t playerId, int32_t weapon))                \
    X(29, void, OnObjectTouched, (int32_t objectId, int32_t playerId))                             \
    X(30, int32_t, OnPlayerChat, (int32_t playerId, const char* text))                             \
    X(31, int32_t, OnPlayerCommand, (int32_t playerId, const char* text))                          \
    X(32, int32_t, OnPlayerPrivateMessage, (int32_t playerId, int32_t targetId, const char* text)) \
    X(33, void, OnPluginCommand, (uint32_t commandId, const char* text))                           \
    X(34, int32_t, OnIncomingConnection,                                                           \
      (const char* name, const char* password, const char* address))                               \
    X(35, void, OnEntityPoolChange, (int32_t entityType, int32_t id, int32_t deleted))             \
    X(36, void, OnKeyBindDown, (int32_t playerId, int32_t bindId))                                 \
    X(37, void, OnKeyBindUp, (int32_t playerId, int32_t bindId))                                   \
    X(38, void, OnPlayerAwayChange, (int32_t playerId, int32_t away))                              \
    X(39, void, OnPlayerSpectate, (int32_t playerId, int32_t targetId))                            \
    X(40, void, OnClientData, (int32_t playerId, const char* data))                                \
    X(41, void, OnServerPerformanceReport,                                                         \
      (int32_t count, const char* const* names, const uint64_t* totals))                           \
    X(42, void, OnCheckpointEntered, (int32_t checkpointId, int32_t playerId))                     \
    X(43, void, OnCheckpointExited, (int32_t checkpointId, int32_t playerId))                      \
    X(44, void, OnSphereEntered, (int32_t sphereId, int32_t playerId))                             \
    X(45, void, OnSphereExited, (int32_t sphereId, int32_t playerId))

/*
 * The operations, in slot order:
 * X(slot, result, name, parameters, answer when the id is missing).
 * Slot N sits at offset 4 + 4 x N in the 32-bit layout. Slots 8 to 11 take a
 * printf format and its arguments; each call formats its text into a
 * 4096-byte buffer of its own (longer texts are cut).
 *
 * The last column is what the slot answers, and writes through its
 * out-pointers, when its id names nothing: an id out of range, one never
 * used, or one freed (a player that left, an entity or entry deleted). The
 * slot then does nothing else, except that KickPlayer and BanPlayer still
 * close the id's connection and SetChannelEntry stores an entry under any
 * free id 11 to 30; these three and RemoveChannelEntry answer 1 for every
 * id. A playerId of -1 is no missing id for SendClientMessage and
 * SendGameMessage (nor is 255), the screen image and text slots and
 * RedirectPlayerToServer: it means every connected player. A slot without
 * an id answers the column where it refuses an argument (a bad index, a
 * full pool), and every slot that does not act during ZorvPluginInit
 * answers it there.
 */
#define ZORV_PLUGIN_FUNCTIONS(X)                                                                   \
    X(0, uint32_t, GetServerVersion, (void), ZORV_MISSING_VALUE(0))                                \
    X(1, int32_t, GetServerSettings, (ServerSettings * out), ZORV_MISSING_VALUE(0))                \
    X(2, int32_t, ExportFunctions, (int32_t pluginId, const void* table, uint32_t size),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(3, int32_t, GetNumberOfPlugins, (void), ZORV_MISSING_VALUE(0))                               \
    X(4, int32_t, GetPluginInfo, (int32_t pluginId, PluginInfo * out), ZORV_MISSING_VALUE(0))      \
    X(5, int32_t, FindPlugin, (const char* name), ZORV_MISSING_VALUE(-1))                          \
    X(6, const void*, GetPluginExports, (int32_t pluginId, uint32_t * sizeOut),                    \
      ZORV_MISSING_NO_EXPORTS(sizeOut))                                                            \
    X(7, int32_t, GetTime, (uint64_t * out), ZORV_MISSING_VALUE(0))                                \
    X(8, int32_t, LogMessage, (const char* format, ...), ZORV_MISSING_VALUE(0))                    \
    X(9, int32_t, SendPluginCommand, (uint32_t commandId, const char* format, ...),                \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(10, int32_t, SendClientMessage,                                                              \
      (int32_t playerId, uint32_t colour, const char* format, ...), ZORV_MISSING_VALUE(0))         \
    X(11, int32_t, SendGameMessage, (int32_t playerId, int32_t type, const char* format, ...),     \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(12, int32_t, SetServerName, (const char* name), ZORV_MISSING_VALUE(0))                       \
    X(13, int32_t, GetServerName, (char* buf, int32_t size), ZORV_MISSING_VALUE(0))                \
    X(14, int32_t, SetMaxPlayers, (int32_t n), ZORV_MISSING_VALUE(0))                              \
    X(15, int32_t, GetMaxPlayers, (void), ZORV_MISSING_VALUE(0))                                   \
    X(16, int32_t, SetServerPassword, (const char* password), ZORV_MISSING_VALUE(0))               \
    X(17, int32_t, GetServerPassword, (char* buf, int32_t size), ZORV_MISSING_VALUE(0))            \
    X(18, int32_t, SetGameModeText, (const char* text), ZORV_MISSING_VALUE(0))                     \
    X(19, int32_t, GetGameModeText, (char* buf, int32_t size), ZORV_MISSING_VALUE(0))              \
    X(20, int32_t, ShutdownServer, (void), ZORV_MISSING_VALUE(0))                                  \
    X(21, int32_t, SetWorldBounds, (float maxX, float minX, float maxY, float minY),               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(22, int32_t, GetWorldBounds, (float* maxX, float* minX, float* maxY, float* minY),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(23, int32_t, SetExtraSettings,                                                               \
      (uint32_t value1, uint32_t value2, float value3, float value4, uint32_t colour,              \
       uint32_t value6, uint32_t value7),                                                          \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(24, int32_t, GetExtraSettings,                                                               \
      (uint32_t * value1, uint32_t * value2, float* value3, float* value4, uint32_t* colour,       \
       uint32_t* value6, uint32_t* value7),                                                        \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(25, int32_t, SetTimeRate, (uint32_t msPerGameMinute), ZORV_MISSING_VALUE(0))                 \
    X(26, uint32_t, GetTimeRate, (void), ZORV_MISSING_VALUE(0))                                    \
    X(27, int32_t, SetHour, (int32_t hour), ZORV_MISSING_VALUE(0))                                 \
    X(28, int32_t, GetHour, (void), ZORV_MISSING_VALUE(0))                                         \
    X(29, int32_t, SetMinute, (int32_t minute), ZORV_MISSING_VALUE(0))                             \
    X(30, int32_t, GetMinute, (void), ZORV_MISSING_VALUE(0))                                       \
    X(31, int32_t, SetClockByte0, (int32_t value), ZORV_MISSING_VALUE(0))                          \
    X(32, int32_t, GetClockByte0, (void), ZORV_MISSING_VALUE(0))                                   \
    X(33, int32_t, SetWorldFloat0, (float value), ZORV_MISSING_VALUE(0))                           \
    X(34, float, GetWorldFloat0, (void), ZORV_MISSING_VALUE(0.0f))                                 \
    X(35, int32_t, SetWorldFloat1, (float value), ZORV_MISSING_VALUE(0))                           \
    X(36, float, GetWorldFloat1, (void), ZORV_MISSING_VALUE(0.0f))                                 \
    X(37, int32_t, SetWorldFloat2, (float value), ZORV_MISSING_VALUE(0))                           \
    X(38, float, GetWorldFloat2, (void), ZORV_MISSING_VALUE(0.0f))                                 \
    X(39, int32_t, SetWorldFloat3, (float value), ZORV_MISSING_VALUE(0))                           \
    X(40, float, GetWorldFloat3, (void), ZORV_MISSING_VALUE(0.0f))                                 \
    X(41, int32_t, SetWorldSettingsByte, (int32_t value), ZORV_MISSING_VALUE(0))                   \
    X(42, int32_t, GetWorldSettingsByte, (void), ZORV_MISSING_VALUE(0))                            \
    X(43, int32_t, SetVehicleRespawnHeight, (float height), ZORV_MISSING_VALUE(0))                 \
    X(44, float, GetVehicleRespawnHeight, (void), ZORV_MISSING_VALUE(0.0f))                        \
    X(45, int32_t, SetWorldFlag0001, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(46, int32_t, GetWorldFlag0001, (void), ZORV_MISSING_VALUE(0))                                \
    X(47, int32_t, SetWorldFlag0002, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(48, int32_t, GetWorldFlag0002, (void), ZORV_MISSING_VALUE(0))                                \
    X(49, int32_t, SetWorldFlag0004, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(50, int32_t, GetWorldFlag0004, (void), ZORV_MISSING_VALUE(0))                                \
    X(51, int32_t, SetWorldFlag0008, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(52, int32_t, GetWorldFlag0008, (void), ZORV_MISSING_VALUE(0))                                \
    X(53, int32_t, SetWorldFlag0010, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(54, int32_t, GetWorldFlag0010, (void), ZORV_MISSING_VALUE(0))                                \
    X(55, int32_t, SetWorldFlag0020, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(56, int32_t, GetWorldFlag0020, (void), ZORV_MISSING_VALUE(0))                                \
    X(57, int32_t, SetWorldFlag0040, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(58, int32_t, GetWorldFlag0040, (void), ZORV_MISSING_VALUE(0))                                \
    X(59, int32_t, SetWorldFlag0080, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(60, int32_t, GetWorldFlag0080, (void), ZORV_MISSING_VALUE(0))                                \
    X(61, int32_t, SetWorldFlag0100, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(62, int32_t, GetWorldFlag0100, (void), ZORV_MISSING_VALUE(0))                                \
    X(63, int32_t, SetWorldFlag0200, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(64, int32_t, GetWorldFlag0200, (void), ZORV_MISSING_VALUE(0))                                \
    X(65, int32_t, SetWorldFlag0400, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(66, int32_t, GetWorldFlag0400, (void), ZORV_MISSING_VALUE(0))                                \
    X(67, int32_t, SetWorldFlag4000, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(68, int32_t, GetWorldFlag4000, (void), ZORV_MISSING_VALUE(0))                                \
    X(69, int32_t, SetWorldFlag0800, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(70, int32_t, GetWorldFlag0800, (void), ZORV_MISSING_VALUE(0))                                \
    X(71, int32_t, SetWorldFlag1000, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(72, int32_t, GetWorldFlag1000, (void), ZORV_MISSING_VALUE(0))                                \
    X(73, int32_t, SetWorldFlag2000, (int32_t on), ZORV_MISSING_VALUE(0))                          \
    X(74, int32_t, GetWorldFlag2000, (void), ZORV_MISSING_VALUE(0))                                \
    X(75, int32_t, SetConnectMessagesEnabled, (int32_t on), ZORV_MISSING_VALUE(0))                 \
    X(76, int32_t, GetConnectMessagesEnabled, (void), ZORV_MISSING_VALUE(0))                       \
    X(77, int32_t, SetDeathMessagesEnabled, (int32_t on), ZORV_MISSING_VALUE(0))                   \
    X(78, int32_t, GetDeathMessagesEnabled, (void), ZORV_MISSING_VALUE(0))                         \
    X(79, int32_t, SetDefaultPlayerFlag0100, (int32_t on), ZORV_MISSING_VALUE(0))                  \
    X(80, int32_t, GetDefaultPlayerFlag0100, (void), ZORV_MISSING_VALUE(0))                        \
    X(81, int32_t, CreateExplosion,                                                                \
      (int32_t world, int32_t type, float x, float y, float z, int32_t responsiblePlayerId,        \
       int32_t flag),                                                                              \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(82, int32_t, PlaySound, (int32_t world, int32_t sound, float x, float y, float z),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(83, int32_t, AddStreamKey, (uint32_t a, uint32_t b, uint32_t c, uint32_t d),                 \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(84, int32_t, RemoveStreamKey, (uint32_t a, uint32_t b, uint32_t c, uint32_t d),              \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(85, int32_t, RemoveAllStreamKeys, (void), ZORV_MISSING_VALUE(0))                             \
    X(86, int32_t, SetWeaponDataValue, (int32_t weapon, int32_t field, double value),              \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(87, double, GetWeaponDataValue, (int32_t weapon, int32_t field), ZORV_MISSING_VALUE(0.0))    \
    X(88, int32_t, ResetWeaponDataValue, (int32_t weapon, int32_t field), ZORV_MISSING_VALUE(0))   \
    X(89, int32_t, IsWeaponDataValueSet, (int32_t weapon, int32_t field), ZORV_MISSING_VALUE(0))   \
    X(90, int32_t, ResetWeaponData, (int32_t weapon), ZORV_MISSING_VALUE(0))                       \
    X(91, int32_t, ResetAllWeaponData, (void), ZORV_MISSING_VALUE(0))                              \
    X(92, int32_t, GetKeyBindUnusedSlot, (void), ZORV_MISSING_VALUE(-1))                           \
    X(93, int32_t, GetKeyBindData,                                                                 \
      (int32_t slot, int32_t * onRelease, int32_t * key1, int32_t * key2, int32_t * key3),         \
      ZORV_MISSING_ZERO_OUT4(onRelease, key1, key2, key3))                                         \
    X(94, int32_t, RegisterKeyBind,                                                                \
      (int32_t slot, int32_t onRelease, int32_t key1, int32_t key2, int32_t key3),                 \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(95, int32_t, RemoveKeyBind, (int32_t slot), ZORV_MISSING_VALUE(0))                           \
    X(96, void, RemoveAllKeyBinds, (void), ZORV_MISSING_NOTHING)                                   \
    X(97, int32_t, CreateMapMarker,                                                                \
      (int32_t index, int32_t world, float x, float y, float z, int32_t scale, uint32_t colour,    \
       int32_t icon),                                                                              \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(98, void, DeleteMapMarker, (int32_t index), ZORV_MISSING_NOTHING)                            \
    X(99, int32_t, GetMapMarkerInfo,                                                               \
      (int32_t index, int32_t * world, float* x, float* y, float* z, int32_t* scale,               \
       uint32_t* colour, int32_t* icon),                                                           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(100, int32_t, CreateScreenImage,                                                             \
      (int32_t index, const char* name, int32_t x, int32_t y, int32_t originX, int32_t originY,    \
       float angle, int32_t alpha, int32_t flag),                                                  \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(101, void, DeleteScreenImage, (int32_t index), ZORV_MISSING_NOTHING)                         \
    X(102, int32_t, ShowScreenImage, (int32_t index, int32_t playerId), ZORV_MISSING_VALUE(0))     \
    X(103, int32_t, HideScreenImage, (int32_t index, int32_t playerId), ZORV_MISSING_VALUE(0))     \
    X(104, int32_t, SetScreenImagePosition,                                                        \
      (int32_t index, int32_t playerId, int32_t x, int32_t y), ZORV_MISSING_VALUE(0))              \
    X(105, int32_t, SetScreenImageOrigin,                                                          \
      (int32_t index, int32_t playerId, int32_t originX, int32_t originY), ZORV_MISSING_VALUE(0))  \
    X(106, int32_t, SetScreenImageAngle, (int32_t index, int32_t playerId, float angle),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(107, int32_t, SetScreenImageAlpha, (int32_t index, int32_t playerId, int32_t alpha),         \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(108, int32_t, SetScreenImageFlag, (int32_t index, int32_t playerId, int32_t flag),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(109, int32_t, CreateScreenText,                                                              \
      (int32_t index, const char* text, int32_t x, int32_t y, uint32_t colour, int32_t flag),      \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(110, void, DeleteScreenText, (int32_t index), ZORV_MISSING_NOTHING)                          \
    X(111, int32_t, ShowScreenText, (int32_t index, int32_t playerId), ZORV_MISSING_VALUE(0))      \
    X(112, int32_t, HideScreenText, (int32_t index, int32_t playerId), ZORV_MISSING_VALUE(0))      \
    X(113, int32_t, SetScreenTextPosition,                                                         \
      (int32_t index, int32_t playerId, int32_t x, int32_t y), ZORV_MISSING_VALUE(0))              \
    X(114, int32_t, SetScreenTextColour, (int32_t index, int32_t playerId, uint32_t colour),       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(115, int32_t, SetScreenTextFlag, (int32_t index, int32_t playerId, int32_t flag),            \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(116, int32_t, SetChannelEntry,                                                               \
      (int32_t id, const char* name, const char* text, int32_t flag), ZORV_MISSING_VALUE(1))       \
    X(117, int32_t, RemoveChannelEntry, (int32_t id), ZORV_MISSING_VALUE(1))                       \
    X(118, int32_t, SetClassesEnabled, (int32_t on), ZORV_MISSING_VALUE(0))                        \
    X(119, int32_t, GetClassesEnabled, (void), ZORV_MISSING_VALUE(0))                              \
    X(120, int32_t, GetPlayerClass, (int32_t playerId), ZORV_MISSING_VALUE(0))                     \
    X(121, int32_t, AddPlayerClass,                                                                \
      (int32_t classByte0, uint32_t colour, int32_t classByte1, float x, float y, float z,         \
       float angle, int32_t weapon1, int32_t ammo1, int32_t weapon2, int32_t ammo2,                \
       int32_t weapon3, int32_t ammo3),                                                            \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(122, int32_t, SetSpawnPlayerPosition, (float x, float y, float z), ZORV_MISSING_VALUE(0))    \
    X(123, int32_t, SetSpawnCameraPosition, (float x, float y, float z), ZORV_MISSING_VALUE(0))    \
    X(124, int32_t, SetSpawnCameraLookAt, (float x, float y, float z), ZORV_MISSING_VALUE(0))      \
    X(125, int32_t, IsPlayerAdmin, (int32_t playerId), ZORV_MISSING_VALUE(0))                      \
    X(126, int32_t, SetPlayerAdmin, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))         \
    X(127, int32_t, GetPlayerIP, (int32_t playerId, char* buf, int32_t size),                      \
      ZORV_MISSING_EMPTY_TEXT(buf))                                                                \
    X(128, int32_t, KickPlayer, (int32_t playerId), ZORV_MISSING_VALUE(1))                         \
    X(129, int32_t, BanPlayer, (int32_t playerId), ZORV_MISSING_VALUE(1))                          \
    X(130, int32_t, BanIP, (const char* address), ZORV_MISSING_VALUE(0))                           \
    X(131, int32_t, UnbanIP, (const char* address), ZORV_MISSING_VALUE(0))                         \
    X(132, int32_t, IsIPBanned, (const char* address), ZORV_MISSING_VALUE(0))                      \
    X(133, int32_t, GetPlayerIdFromName, (const char* name), ZORV_MISSING_VALUE(-1))               \
    X(134, int32_t, IsPlayerConnected, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(135, int32_t, IsPlayerSpawned, (int32_t playerId), ZORV_MISSING_VALUE(0))                    \
    X(136, int32_t, IsPlayerStreamedForPlayer, (int32_t targetPlayerId, int32_t playerId),         \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(137, uint32_t, GetPlayerKey, (int32_t playerId), ZORV_MISSING_VALUE(0))                      \
    X(138, int32_t, SetPlayerWorld, (int32_t playerId, int32_t world), ZORV_MISSING_VALUE(0))      \
    X(139, int32_t, GetPlayerWorld, (int32_t playerId), ZORV_MISSING_VALUE(0))                     \
    X(140, int32_t, SetPlayerSecondaryWorld, (int32_t playerId, int32_t world),                    \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(141, int32_t, GetPlayerSecondaryWorld, (int32_t playerId), ZORV_MISSING_VALUE(0))            \
    X(142, int32_t, GetPlayerPrivateWorld, (int32_t playerId), ZORV_MISSING_VALUE(0))              \
    X(143, int32_t, CanPlayerSeeWorld, (int32_t playerId, int32_t world), ZORV_MISSING_VALUE(0))   \
    X(144, int32_t, GetPlayerState, (int32_t playerId), ZORV_MISSING_VALUE(0))                     \
    X(145, int32_t, GetPlayerName, (int32_t playerId, char* buf, int32_t size),                    \
      ZORV_MISSING_EMPTY_TEXT(buf))                                                                \
    X(146, int32_t, SetPlayerName, (int32_t playerId, const char* name), ZORV_MISSING_VALUE(0))    \
    X(147, int32_t, SetPlayerClassByte0, (int32_t playerId, int32_t value), ZORV_MISSING_VALUE(0)) \
    X(148, int32_t, GetPlayerClassByte0, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(149, int32_t, SetPlayerClassByte1, (int32_t playerId, int32_t value), ZORV_MISSING_VALUE(0)) \
    X(150, int32_t, GetPlayerClassByte1, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(151, int32_t, SetPlayerColour, (int32_t playerId, uint32_t colour), ZORV_MISSING_VALUE(0))   \
    X(152, uint32_t, GetPlayerColour, (int32_t playerId), ZORV_MISSING_VALUE(0xFFFFFFFFu))         \
    X(153, int32_t, ForcePlayerSpawn, (int32_t playerId), ZORV_MISSING_VALUE(0))                   \
    X(154, int32_t, ForcePlayerClassSelection, (int32_t playerId), ZORV_MISSING_VALUE(0))          \
    X(155, int32_t, ForceAllPlayersClassSelection, (void), ZORV_MISSING_VALUE(0))                  \
    X(156, int32_t, GivePlayerMoney, (int32_t playerId, int32_t amount), ZORV_MISSING_VALUE(0))    \
    X(157, int32_t, SetPlayerMoney, (int32_t playerId, int32_t amount), ZORV_MISSING_VALUE(0))     \
    X(158, int32_t, GetPlayerMoney, (int32_t playerId), ZORV_MISSING_VALUE(0))                     \
    X(159, int32_t, SetPlayerScore, (int32_t playerId, int32_t score), ZORV_MISSING_VALUE(0))      \
    X(160, int32_t, GetPlayerScore, (int32_t playerId), ZORV_MISSING_VALUE(0))                     \
    X(161, int32_t, GetPlayerPing, (int32_t playerId), ZORV_MISSING_VALUE(-1))                     \
    X(162, int32_t, IsPlayerClientFlagSet, (int32_t playerId), ZORV_MISSING_VALUE(0))              \
    X(163, double, GetPlayerClientStat, (int32_t playerId), ZORV_MISSING_VALUE(0.0))               \
    X(164, int32_t, GetPlayerUniqueId, (int32_t playerId, char* buf, int32_t size),                \
      ZORV_MISSING_EMPTY_TEXT(buf))                                                                \
    X(165, int32_t, GetPlayerLevel, (int32_t playerId), ZORV_MISSING_VALUE(0))                     \
    X(166, int32_t, SetPlayerHealth, (int32_t playerId, float health), ZORV_MISSING_VALUE(0))      \
    X(167, float, GetPlayerHealth, (int32_t playerId), ZORV_MISSING_VALUE(0.0f))                   \
    X(168, int32_t, SetPlayerArmour, (int32_t playerId, float armour), ZORV_MISSING_VALUE(0))      \
    X(169, float, GetPlayerArmour, (int32_t playerId), ZORV_MISSING_VALUE(0.0f))                   \
    X(170, int32_t, SetPlayerExtraFlags, (int32_t playerId, int32_t flags), ZORV_MISSING_VALUE(0)) \
    X(171, int32_t, GetPlayerExtraFlags, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(172, int32_t, SetPlayerPosition, (int32_t playerId, float x, float y, float z),              \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(173, int32_t, GetPlayerPosition, (int32_t playerId, float* x, float* y, float* z),           \
      ZORV_MISSING_ZERO_OUT3(x, y, z))                                                             \
    X(174, int32_t, SetPlayerSpeed, (int32_t playerId, float x, float y, float z),                 \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(175, int32_t, GetPlayerSpeed, (int32_t playerId, float* x, float* y, float* z),              \
      ZORV_MISSING_ZERO_OUT3(x, y, z))                                                             \
    X(176, int32_t, AddPlayerSpeed, (int32_t playerId, float x, float y, float z),                 \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(177, int32_t, SetPlayerHeading, (int32_t playerId, float angle), ZORV_MISSING_VALUE(0))      \
    X(178, float, GetPlayerHeading, (int32_t playerId), ZORV_MISSING_VALUE(0.0f))                  \
    X(179, int32_t, SetPlayerAlpha, (int32_t playerId, int32_t alpha, int32_t fadeTimeMs),         \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(180, int32_t, GetPlayerAlpha, (int32_t playerId), ZORV_MISSING_VALUE(0))                     \
    X(181, int32_t, GetPlayerStatusBit0, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(182, int32_t, GetPlayerStatusBit1, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(183, int32_t, GetPlayerAction, (int32_t playerId), ZORV_MISSING_VALUE(-1))                   \
    X(184, int32_t, GetPlayerKeys, (int32_t playerId), ZORV_MISSING_VALUE(-1))                     \
    X(185, int32_t, GetPlayerAimPosition, (int32_t playerId, float* x, float* y, float* z),        \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(186, int32_t, GetPlayerAimDirection, (int32_t playerId, float* x, float* y, float* z),       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(187, int32_t, PutPlayerInVehicle,                                                            \
      (int32_t playerId, int32_t vehicleId, int32_t seat, int32_t makeRoom, int32_t warp),         \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(188, int32_t, RemovePlayerFromVehicle, (int32_t playerId), ZORV_MISSING_VALUE(0))            \
    X(189, int32_t, GetPlayerInVehicleStatus, (int32_t playerId), ZORV_MISSING_VALUE(0))           \
    X(190, int32_t, GetPlayerInVehicleSlot, (int32_t playerId), ZORV_MISSING_VALUE(-1))            \
    X(191, int32_t, GetPlayerVehicleId, (int32_t playerId), ZORV_MISSING_VALUE(0))                 \
    X(192, int32_t, SetPlayerFlag0001, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(193, int32_t, GetPlayerFlag0001, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(194, int32_t, SetPlayerFlag0002, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(195, int32_t, GetPlayerFlag0002, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(196, int32_t, SetPlayerFlag0004, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(197, int32_t, GetPlayerFlag0004, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(198, int32_t, SetPlayerFlag0008, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(199, int32_t, GetPlayerFlag0008, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(200, int32_t, SetPlayerFlag0010, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(201, int32_t, GetPlayerFlag0010, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(202, int32_t, SetPlayerFlag0020, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(203, int32_t, GetPlayerFlag0020, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(204, int32_t, SetPlayerFlag0040, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(205, int32_t, GetPlayerFlag0040, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(206, int32_t, SetPlayerFlag1000, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(207, int32_t, GetPlayerFlag1000, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(208, int32_t, SetPlayerFlag0100, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(209, int32_t, GetPlayerFlag0100, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(210, int32_t, SetPlayerFlag0080, (int32_t playerId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(211, int32_t, GetPlayerFlag0080, (int32_t playerId), ZORV_MISSING_VALUE(0))                  \
    X(212, int32_t, GivePlayerWeapon, (int32_t playerId, int32_t weapon, int32_t ammo),            \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(213, int32_t, SetPlayerWeapon, (int32_t playerId, int32_t weapon, int32_t ammo),             \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(214, int32_t, GetPlayerWeapon, (int32_t playerId), ZORV_MISSING_VALUE(0))                    \
    X(215, int32_t, GetPlayerWeaponAmmo, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(216, int32_t, SetPlayerWeaponSlot, (int32_t playerId, int32_t slot), ZORV_MISSING_VALUE(0))  \
    X(217, int32_t, GetPlayerWeaponSlot, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(218, int32_t, GetPlayerWeaponAtSlot, (int32_t playerId, int32_t slot),                       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(219, int32_t, GetPlayerAmmoAtSlot, (int32_t playerId, int32_t slot), ZORV_MISSING_VALUE(0))  \
    X(220, int32_t, RemovePlayerWeapon, (int32_t playerId, int32_t weapon), ZORV_MISSING_VALUE(0)) \
    X(221, int32_t, RemoveAllPlayerWeapons, (int32_t playerId), ZORV_MISSING_VALUE(0))             \
    X(222, int32_t, SetPlayerCamera,                                                               \
      (int32_t playerId, float posX, float posY, float posZ, float lookX, float lookY,             \
       float lookZ),                                                                               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(223, int32_t, RestorePlayerCamera, (int32_t playerId), ZORV_MISSING_VALUE(0))                \
    X(224, int32_t, IsPlayerCameraLocked, (int32_t playerId), ZORV_MISSING_VALUE(0))               \
    X(225, int32_t, SendPlayerBytePair, (int32_t playerId, int32_t a, int32_t b),                  \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(226, int32_t, SetPlayerLevel, (int32_t playerId, int32_t level), ZORV_MISSING_VALUE(0))      \
    X(227, int32_t, GetPlayerStandingVehicle, (int32_t playerId), ZORV_MISSING_VALUE(-1))          \
    X(228, int32_t, GetPlayerStandingObject, (int32_t playerId), ZORV_MISSING_VALUE(-1))           \
    X(229, int32_t, IsPlayerAway, (int32_t playerId), ZORV_MISSING_VALUE(0))                       \
    X(230, int32_t, GetPlayerSpectateTarget, (int32_t playerId), ZORV_MISSING_VALUE(0))            \
    X(231, int32_t, SetPlayerSpectateTarget, (int32_t playerId, int32_t targetId),                 \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(232, int32_t, RedirectPlayerToServer,                                                        \
      (int32_t playerId, const char* address, uint32_t port, const char* nick,                     \
       const char* serverPassword, const char* userPassword),                                      \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(233, int32_t, CreateVehicle,                                                                 \
      (int32_t model, int32_t world, float x, float y, float z, float angle, int32_t colour1,      \
       int32_t colour2),                                                                           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(234, int32_t, DeleteVehicle, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                     \
    X(235, int32_t, GetVehicleSyncer, (int32_t vehicleId), ZORV_MISSING_VALUE(-1))                 \
    X(236, int32_t, GetVehicleSyncKind, (int32_t vehicleId), ZORV_MISSING_VALUE(-1))               \
    X(237, int32_t, IsVehicleStreamedForPlayer, (int32_t vehicleId, int32_t playerId),             \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(238, int32_t, SetVehicleWorld, (int32_t vehicleId, int32_t world), ZORV_MISSING_VALUE(0))    \
    X(239, int32_t, GetVehicleWorld, (int32_t vehicleId), ZORV_MISSING_VALUE(-1))                  \
    X(240, int32_t, GetVehicleModel, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                   \
    X(241, int32_t, GetVehicleOccupant, (int32_t vehicleId, int32_t seat), ZORV_MISSING_VALUE(-1)) \
    X(242, int32_t, RespawnVehicle, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                    \
    X(243, int32_t, SetVehicleExtraFlags, (int32_t vehicleId, int32_t flags),                      \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(244, int32_t, GetVehicleExtraFlags, (int32_t vehicleId), ZORV_MISSING_VALUE(0))              \
    X(245, int32_t, ExplodeVehicle, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                    \
    X(246, int32_t, IsVehicleWrecked, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                  \
    X(247, int32_t, SetVehiclePosition,                                                            \
      (int32_t vehicleId, float x, float y, float z, int32_t removeOccupants),                     \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(248, int32_t, GetVehiclePosition, (int32_t vehicleId, float* x, float* y, float* z),         \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(249, int32_t, SetVehicleRotation, (int32_t vehicleId, float x, float y, float z, float w),   \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(250, int32_t, SetVehicleRotationEuler, (int32_t vehicleId, float x, float y, float z),       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(251, int32_t, GetVehicleRotation,                                                            \
      (int32_t vehicleId, float* x, float* y, float* z, float* w), ZORV_MISSING_VALUE(0))          \
    X(252, int32_t, GetVehicleRotationEuler, (int32_t vehicleId, float* x, float* y, float* z),    \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(253, int32_t, SetVehicleSpeed, (int32_t vehicleId, float x, float y, float z),               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(254, int32_t, GetVehicleSpeed, (int32_t vehicleId, float* x, float* y, float* z),            \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(255, int32_t, AddVehicleSpeed, (int32_t vehicleId, float x, float y, float z),               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(256, int32_t, SetVehicleRelSpeed, (int32_t vehicleId, float x, float y, float z),            \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(257, int32_t, GetVehicleRelSpeed, (int32_t vehicleId, float* x, float* y, float* z),         \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(258, int32_t, AddVehicleRelSpeed, (int32_t vehicleId, float x, float y, float z),            \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(259, int32_t, SetVehicleTurnSpeed, (int32_t vehicleId, float x, float y, float z),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(260, int32_t, GetVehicleTurnSpeed, (int32_t vehicleId, float* x, float* y, float* z),        \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(261, int32_t, AddVehicleTurnSpeed, (int32_t vehicleId, float x, float y, float z),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(262, int32_t, SetVehicleRelTurnSpeed, (int32_t vehicleId, float x, float y, float z),        \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(263, int32_t, GetVehicleRelTurnSpeed, (int32_t vehicleId, float* x, float* y, float* z),     \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(264, int32_t, AddVehicleRelTurnSpeed, (int32_t vehicleId, float x, float y, float z),        \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(265, int32_t, SetVehicleSpawnPosition, (int32_t vehicleId, float x, float y, float z),       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(266, int32_t, GetVehicleSpawnPosition,                                                       \
      (int32_t vehicleId, float* x, float* y, float* z, float* w), ZORV_MISSING_VALUE(0))          \
    X(267, int32_t, SetVehicleSpawnRotation,                                                       \
      (int32_t vehicleId, float x, float y, float z, float w), ZORV_MISSING_VALUE(0))              \
    X(268, int32_t, SetVehicleSpawnRotationEuler, (int32_t vehicleId, float x, float y, float z),  \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(269, int32_t, GetVehicleSpawnRotation,                                                       \
      (int32_t vehicleId, float* x, float* y, float* z, float* w), ZORV_MISSING_VALUE(0))          \
    X(270, int32_t, GetVehicleSpawnRotationEuler,                                                  \
      (int32_t vehicleId, float* x, float* y, float* z), ZORV_MISSING_VALUE(0))                    \
    X(271, int32_t, SetVehicleIdleRespawnTimer, (int32_t vehicleId, uint32_t ms),                  \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(272, uint32_t, GetVehicleIdleRespawnTimer, (int32_t vehicleId), ZORV_MISSING_VALUE(0))       \
    X(273, int32_t, SetVehicleHealth, (int32_t vehicleId, float health), ZORV_MISSING_VALUE(0))    \
    X(274, float, GetVehicleHealth, (int32_t vehicleId), ZORV_MISSING_VALUE(0.0f))                 \
    X(275, int32_t, SetVehicleColour, (int32_t vehicleId, int32_t colour1, int32_t colour2),       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(276, int32_t, GetVehicleColour, (int32_t vehicleId, int32_t * colour1, int32_t * colour2),   \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(277, int32_t, SetVehicleLocked, (int32_t vehicleId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(278, int32_t, IsVehicleLocked, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                   \
    X(279, int32_t, SetVehiclePartStatus, (int32_t vehicleId, int32_t part, int32_t status),       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(280, int32_t, GetVehiclePartStatus, (int32_t vehicleId, int32_t part),                       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(281, int32_t, SetVehicleUpperPartStatus, (int32_t vehicleId, int32_t index, int32_t status), \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(282, int32_t, GetVehicleUpperPartStatus, (int32_t vehicleId, int32_t index),                 \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(283, int32_t, SetVehicleDamageWord, (int32_t vehicleId, uint32_t damage),                    \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(284, uint32_t, GetVehicleDamageWord, (int32_t vehicleId), ZORV_MISSING_VALUE(0))             \
    X(285, int32_t, SetVehicleFlag02, (int32_t vehicleId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(286, int32_t, GetVehicleFlag02, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                  \
    X(287, int32_t, SetVehicleFlag01, (int32_t vehicleId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(288, int32_t, GetVehicleFlag01, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                  \
    X(289, int32_t, SetVehicleChannel, (int32_t vehicleId, int32_t channel),                       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(290, int32_t, GetVehicleChannel, (int32_t vehicleId), ZORV_MISSING_VALUE(-1))                \
    X(291, int32_t, SetVehicleChannelLocked, (int32_t vehicleId, int32_t on),                      \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(292, int32_t, IsVehicleChannelLocked, (int32_t vehicleId), ZORV_MISSING_VALUE(0))            \
    X(293, int32_t, GetVehicleFlag04, (int32_t vehicleId), ZORV_MISSING_VALUE(-1))                 \
    X(294, int32_t, SetVehicleFlag04, (int32_t vehicleId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(295, int32_t, GetVehicleSyncValues,                                                          \
      (int32_t vehicleId, uint32_t * value1, uint32_t * value2), ZORV_MISSING_VALUE(0))            \
    X(296, int32_t, ResetAllVehicleRules, (void), ZORV_MISSING_VALUE(0))                           \
    X(297, int32_t, IsModelRuleSet, (int32_t model, int32_t rule), ZORV_MISSING_VALUE(0))          \
    X(298, int32_t, SetModelRule, (int32_t model, int32_t rule, double value),                     \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(299, double, GetModelRule, (int32_t model, int32_t rule), ZORV_MISSING_VALUE(0.0))           \
    X(300, int32_t, ResetModelRule, (int32_t model, int32_t rule), ZORV_MISSING_VALUE(0))          \
    X(301, int32_t, ResetModelRules, (int32_t model), ZORV_MISSING_VALUE(0))                       \
    X(302, int32_t, IsVehicleRuleSet, (int32_t vehicleId, int32_t rule), ZORV_MISSING_VALUE(0))    \
    X(303, int32_t, SetVehicleRule, (int32_t vehicleId, int32_t rule, double value),               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(304, double, GetVehicleRule, (int32_t vehicleId, int32_t rule), ZORV_MISSING_VALUE(0.0))     \
    X(305, int32_t, ResetVehicleRule, (int32_t vehicleId, int32_t rule), ZORV_MISSING_VALUE(0))    \
    X(306, int32_t, ResetVehicleRules, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                 \
    X(307, int32_t, CreatePickup,                                                                  \
      (int32_t model, int32_t world, int32_t quantity, float x, float y, float z, int32_t alpha,   \
       int32_t automatic),                                                                         \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(308, int32_t, DeletePickup, (int32_t pickupId), ZORV_MISSING_VALUE(0))                       \
    X(309, int32_t, IsPickupStreamedForPlayer, (int32_t pickupId, int32_t playerId),               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(310, int32_t, SetPickupWorld, (int32_t pickupId, int32_t world), ZORV_MISSING_VALUE(0))      \
    X(311, int32_t, GetPickupWorld, (int32_t pickupId), ZORV_MISSING_VALUE(-1))                    \
    X(312, int32_t, GetPickupAlpha, (int32_t pickupId), ZORV_MISSING_VALUE(0))                     \
    X(313, int32_t, SetPickupAlpha, (int32_t pickupId, int32_t alpha), ZORV_MISSING_VALUE(0))      \
    X(314, int32_t, IsPickupAutomatic, (int32_t pickupId), ZORV_MISSING_VALUE(0))                  \
    X(315, int32_t, SetPickupAutomatic, (int32_t pickupId, int32_t on), ZORV_MISSING_VALUE(0))     \
    X(316, int32_t, SetPickupRespawnTime, (int32_t pickupId, int32_t ms), ZORV_MISSING_VALUE(0))   \
    X(317, int32_t, GetPickupRespawnTime, (int32_t pickupId), ZORV_MISSING_VALUE(-1))              \
    X(318, int32_t, RefreshPickup, (int32_t pickupId), ZORV_MISSING_VALUE(0))                      \
    X(319, int32_t, GetPickupPosition, (int32_t pickupId, float* x, float* y, float* z),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(320, int32_t, SetPickupPosition, (int32_t pickupId, float x, float y, float z),              \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(321, int32_t, GetPickupModel, (int32_t pickupId), ZORV_MISSING_VALUE(0))                     \
    X(322, int32_t, GetPickupQuantity, (int32_t pickupId), ZORV_MISSING_VALUE(0))                  \
    X(323, int32_t, CreateObject,                                                                  \
      (int32_t model, int32_t world, float x, float y, float z, int32_t alpha),                    \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(324, int32_t, DeleteObject, (int32_t objectId), ZORV_MISSING_VALUE(0))                       \
    X(325, int32_t, IsObjectStreamedForPlayer, (int32_t objectId, int32_t playerId),               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(326, int32_t, GetObjectModel, (int32_t objectId), ZORV_MISSING_VALUE(0))                     \
    X(327, int32_t, SetObjectWorld, (int32_t objectId, int32_t world), ZORV_MISSING_VALUE(0))      \
    X(328, int32_t, GetObjectWorld, (int32_t objectId), ZORV_MISSING_VALUE(-1))                    \
    X(329, int32_t, SetObjectAlpha, (int32_t objectId, int32_t alpha, int32_t fadeTimeMs),         \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(330, int32_t, GetObjectAlpha, (int32_t objectId), ZORV_MISSING_VALUE(0))                     \
    X(331, int32_t, MoveObjectTo,                                                                  \
      (int32_t objectId, float x, float y, float z, int32_t durationMs), ZORV_MISSING_VALUE(0))    \
    X(332, int32_t, MoveObjectBy,                                                                  \
      (int32_t objectId, float dx, float dy, float dz, int32_t durationMs), ZORV_MISSING_VALUE(0)) \
    X(333, int32_t, SetObjectPosition, (int32_t objectId, float x, float y, float z),              \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(334, int32_t, GetObjectPosition, (int32_t objectId, float* x, float* y, float* z),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(335, int32_t, RotateObjectTo,                                                                \
      (int32_t objectId, float x, float y, float z, float w, int32_t durationMs),                  \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(336, int32_t, RotateObjectToEuler,                                                           \
      (int32_t objectId, float x, float y, float z, int32_t durationMs), ZORV_MISSING_VALUE(0))    \
    X(337, int32_t, RotateObjectBy,                                                                \
      (int32_t objectId, float x, float y, float z, float w, int32_t durationMs),                  \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(338, int32_t, RotateObjectByEuler,                                                           \
      (int32_t objectId, float x, float y, float z, int32_t durationMs), ZORV_MISSING_VALUE(0))    \
    X(339, int32_t, GetObjectRotation, (int32_t objectId, float* x, float* y, float* z, float* w), \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(340, int32_t, GetObjectRotationEuler, (int32_t objectId, float* x, float* y, float* z),      \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(341, int32_t, SetObjectShotReport, (int32_t objectId, int32_t on), ZORV_MISSING_VALUE(0))    \
    X(342, int32_t, IsObjectShotReport, (int32_t objectId), ZORV_MISSING_VALUE(0))                 \
    X(343, int32_t, SetObjectTouchReport, (int32_t objectId, int32_t on), ZORV_MISSING_VALUE(0))   \
    X(344, int32_t, IsObjectTouchReport, (int32_t objectId), ZORV_MISSING_VALUE(0))                \
    X(345, int32_t, SetWorldFlag8000, (int32_t on), ZORV_MISSING_VALUE(0))                         \
    X(346, int32_t, GetWorldFlag8000, (void), ZORV_MISSING_VALUE(0))                               \
    X(347, int32_t, SetVehicleFlag08, (int32_t vehicleId, int32_t on), ZORV_MISSING_VALUE(0))      \
    X(348, int32_t, GetVehicleFlag08, (int32_t vehicleId), ZORV_MISSING_VALUE(0))                  \
    X(349, int32_t, GetPlayerUniqueId2, (int32_t playerId, char* buf, int32_t size),               \
      ZORV_MISSING_EMPTY_TEXT(buf))                                                                \
    X(350, int32_t, CreateCheckpoint,                                                              \
      (int32_t playerId, int32_t world, float x, float y, float z, int32_t r, int32_t g,           \
       int32_t b, int32_t a, float radius),                                                        \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(351, int32_t, DeleteCheckpoint, (int32_t checkpointId), ZORV_MISSING_VALUE(0))               \
    X(352, int32_t, IsCheckpointStreamedForPlayer, (int32_t checkpointId, int32_t playerId),       \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(353, int32_t, SetCheckpointWorld, (int32_t checkpointId, int32_t world),                     \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(354, int32_t, GetCheckpointWorld, (int32_t checkpointId), ZORV_MISSING_VALUE(-1))            \
    X(355, int32_t, SetCheckpointColour,                                                           \
      (int32_t checkpointId, int32_t r, int32_t g, int32_t b, int32_t a), ZORV_MISSING_VALUE(0))   \
    X(356, int32_t, GetCheckpointColour,                                                           \
      (int32_t checkpointId, uint8_t * r, uint8_t * g, uint8_t * b, uint8_t * a),                  \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(357, int32_t, SetCheckpointPosition, (int32_t checkpointId, float x, float y, float z),      \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(358, int32_t, GetCheckpointPosition, (int32_t checkpointId, float* x, float* y, float* z),   \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(359, int32_t, SetCheckpointRadius, (int32_t checkpointId, float radius),                     \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(360, float, GetCheckpointRadius, (int32_t checkpointId), ZORV_MISSING_VALUE(0.0f))           \
    X(361, int32_t, GetCheckpointOwner, (int32_t checkpointId), ZORV_MISSING_VALUE(-1))            \
    X(362, int32_t, CreateSphere,                                                                  \
      (int32_t playerId, int32_t world, float x, float y, float z, int32_t r, int32_t g,           \
       int32_t b, float radius),                                                                   \
      ZORV_MISSING_VALUE(-1))                                                                      \
    X(363, int32_t, DeleteSphere, (int32_t sphereId), ZORV_MISSING_VALUE(0))                       \
    X(364, int32_t, IsSphereStreamedForPlayer, (int32_t sphereId, int32_t playerId),               \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(365, int32_t, SetSphereWorld, (int32_t sphereId, int32_t world), ZORV_MISSING_VALUE(0))      \
    X(366, int32_t, GetSphereWorld, (int32_t sphereId), ZORV_MISSING_VALUE(-1))                    \
    X(367, int32_t, SetSphereColour, (int32_t sphereId, int32_t r, int32_t g, int32_t b),          \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(368, int32_t, GetSphereColour, (int32_t sphereId, uint8_t * r, uint8_t * g, uint8_t * b),    \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(369, int32_t, SetSpherePosition, (int32_t sphereId, float x, float y, float z),              \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(370, int32_t, GetSpherePosition, (int32_t sphereId, float* x, float* y, float* z),           \
      ZORV_MISSING_VALUE(0))                                                                       \
    X(371, int32_t, SetSphereRadius, (int32_t sphereId, float radius), ZORV_MISSING_VALUE(0))      \
    X(372, float, GetSphereRadius, (int32_t sphereId), ZORV_MISSING_VALUE(0.0f))                   \
    X(373, int32_t, GetSphereOwner, (int32_t sphereId), ZORV_MISSING_VALUE(-1))

/* Turns one row of the callback list into one member of the table. X(3, void, OnServerFrame,
   (float elapsedSeconds)) becomes a pointer named OnServerFrame to a cdecl function that takes a
   float and returns nothing. The row's number is not used here: a member's place comes from the
   order of the rows alone, and the number is compared with that place only by the offset checks
   further down. The parameters arrive with their own parentheses, so the commas inside them do not
   split the macro's arguments. */
#define ZORV_DECLARE_CALLBACK_ENTRY(index, result, name, params) result(ZORV_CDECL* name) params;
/* Does the same for a row of the operation list, which has one column more. That column, the
   missing-value answer, has to be accepted here but is left out, since a member declaration has no
   use for it; plugin_slots.cpp walks the same rows to assign the functions that give those
   answers. A row such as LogMessage, with "..." in its parameters, yields a pointer to a variadic
   function, so a plugin calls the slot just like printf. */
#define ZORV_DECLARE_FUNCTION_SLOT(index, result, name, params, missing) \
    result(ZORV_CDECL* name) params;

/* The plugin's side of the interface: the host keeps one such table for each plugin, zeroes it
   before ZorvPluginInit and passes its address in. Dispatch picks the entry by a pointer to member
   each time an event is raised, so a plugin may also set or clear entries later. For the entries
   with an int32_t result, 0 means no. In most of them a 0 only marks the combined answer and the
   remaining plugins are still called; in OnServerInitialise it ends the round at once. */
typedef struct PluginCallbackTable {
    /* The host writes sizeof of the table here when it prepares the record, before the plugin
       runs. It is 184 in the 32-bit layout. With 8-byte pointers, 4 bytes of padding follow this
       field and the 45 entries take 360, which makes 368. Because the field fills one
       pointer-sized place, entry 1 comes at 4 x 1, which is why the numbering of the callbacks can
       start at 1 and still give the offset by a plain product. */
    uint32_t structSize;
    /* The order of the rows is the binary layout. A row put in or taken out in the middle moves
       all the entries behind it, and a plugin built earlier would then store its callbacks in the
       wrong places. That is why the uncalled entry 24 keeps its row: without it OnVehicleUpdate
       would slide from offset 100 to 96. CPluginManager names these members in its event methods,
       so a changed parameter list shows up there as a compile error only where the arguments no
       longer convert. */
    ZORV_PLUGIN_CALLBACKS(ZORV_DECLARE_CALLBACK_ENTRY)
} PluginCallbackTable;

/* The host's side of the interface. There is one table per CPluginManager, and each plugin is
   given the address of that same table, not a copy. An entry that one plugin overwrites is
   therefore replaced for the other plugins as well, and for the server's own lines where those go
   through the table. The constructor first points all slots at functions that answer the missing
   value and then lets the filler put the built operations over them, so a plugin can call a slot
   without testing it for null. */
typedef struct PluginFunctionTable {
    /* Set by ResetPluginFunctionTable after it has zeroed the table and before it fills the slots.
       The value is 1500 in the 32-bit layout. With 8-byte pointers it is 3000: 4 bytes for the
       field, 4 of padding and 374 x 8 for the slots. A plugin should take a slot by its member
       name and leave the offset to the compiler, because the fixed offsets hold for the 32-bit
       layout only. */
    uint32_t structSize;
    /* Declares one member per row, in row order. The same list drives FillMissingPluginSlots,
       which assigns Missing_ plus the row's name to each member, so a row cannot gain a member
       without also being given a starting function. The types that rows mention, such as
       ServerSettings and PluginInfo, must be declared above this point. New operations belong at
       the end: a row put in at slot 100 would move 100 to 373, and plugins built earlier would
       call the neighbour of the operation they meant. */
    ZORV_PLUGIN_FUNCTIONS(ZORV_DECLARE_FUNCTION_SLOT)
} PluginFunctionTable;

/* The type to which LoadPlugin casts the address it looked up under the name "ZorvPluginInit". The
   cast takes the plugin's word for it: nothing compares the exported function with this type, so a
   change here breaks plugins at the call and not at the lookup. The extern "C" block matters to a
   plugin written in C++, whose entry point must be exported under its plain name. The pointers
   lead into the manager's own arrays, which are never moved, but the records of a plugin that
   answers 0 are given to the next one loaded. */
typedef uint32_t(ZORV_CDECL* ZorvPluginInitFunc)(PluginFunctionTable* functions,
                                                 PluginCallbackTable* callbacks, PluginInfo* info);

#if defined(__i386__)
/* The binary interface that plugins are compiled against. */
#ifdef __cplusplus
#define ZORV_STATIC_ASSERT static_assert
#else
/* C spells the check _Static_assert and C++ spells it static_assert; the macro lets one set of
   checks serve both. The checks stand in the public header, so they run in each plugin's 32-bit
   build as well as in the server's, and a compiler or packing option that lays the records out
   differently stops the build instead of producing a plugin that reads the wrong fields. Both
   forms are given a message, since older language standards require one. */
#define ZORV_STATIC_ASSERT _Static_assert
#endif
/* Checks one callback row against its place in the finished table. OnPlayerChat, entry 30, must
   sit at offset 120; if it does not, the build stops with "callback OnPlayerChat moved", where
   #name supplies the text. This is the one use of the row's number, so it catches a number that
   was mistyped, skipped or used twice. The semicolon belongs to the macro, because the list puts
   nothing between its rows. The builtin gives the offset without a further include. */
#define ZORV_CHECK_CALLBACK_OFFSET(index, result, name, params)                      \
    ZORV_STATIC_ASSERT(__builtin_offsetof(PluginCallbackTable, name) == 4 * (index), \
                       "callback " #name " moved");
/* The form for operation rows: slots count from 0, so the 4 bytes of structSize are added to the
   product. GetSphereOwner, slot 373, must sit at 4 + 4 x 373 = 1496. If a row in the middle were
   deleted without renumbering, the first row after it would fail: with 200 gone, slot 201 is
   expected at 808 but found at 804. The missing-value column is accepted only because each row
   passes five arguments. */
#define ZORV_CHECK_FUNCTION_OFFSET(index, result, name, params, missing)                 \
    ZORV_STATIC_ASSERT(__builtin_offsetof(PluginFunctionTable, name) == 4 + 4 * (index), \
                       "slot " #name " moved");
/* Placed first because the checks below rest on it: their offsets multiply by 4, and the two table
   sizes count 4 bytes per entry. If pointers had another width, this message would give the cause
   ahead of the many that would follow from it. */
ZORV_STATIC_ASSERT(sizeof(void*) == 4, "32-bit pointers");
/* 4 bytes of structSize and 374 slots of 4. It notices what the offset checks cannot: a row 374
   added at the end would stand at offset 1500, just where its own number puts it, and pass, but
   the table would grow to 1504. An addition to the list thus needs a deliberate change of this
   number and of ZORV_PLUGIN_FUNCTION_COUNT. */
ZORV_STATIC_ASSERT(sizeof(PluginFunctionTable) == 1500, "function table size");
/* 4 bytes of structSize and 45 entries of 4. As with the function table, this is the check that
   sees a row added at the end: an entry 46 would sit correctly at 184 and raise the size to 188.
   That matters here because the host owns this memory and the plugin writes to it; a plugin
   compiled with more entries than the host would store past the end of its table. */
ZORV_STATIC_ASSERT(sizeof(PluginCallbackTable) == 184, "callback table size");
/* The sum of the four fields without padding. The record crosses the interface in both directions:
   the entry point is given a pointer to the host's own record, and GetPluginInfo takes a pointer
   to one that the plugin supplies. In the second case a host with a larger idea of the record
   could write beyond the plugin's variable. */
ZORV_STATIC_ASSERT(sizeof(PluginInfo) == 44, "plugin info size");
/* 4 + 128 + 3 x 4, again without padding. The memory is the plugin's and the host fills it in, so
   the two must agree on the size exactly; fields added on the host's side alone would land behind
   the end of the plugin's record. */
ZORV_STATIC_ASSERT(sizeof(ServerSettings) == 144, "server settings size");
/* The rows pass both types by value, so their widths decide where the arguments behind them lie on
   the stack. A float takes one word and a double two: SetWeaponDataValue, with two int32_t and a
   double, takes four words or 16 bytes. A compiler option that made double 4 bytes wide would
   leave the offsets of the tables unchanged, so only this check would notice it. */
ZORV_STATIC_ASSERT(sizeof(float) == 4 && sizeof(double) == 8, "f32 and f64");
/* The offset rows cover the slots but not this field, which has no row in the list. Being at 0
   lets a plugin read the size without knowing anything about the rest of the table, and it is the
   reason for the 4 that the slot check adds. */
ZORV_STATIC_ASSERT(__builtin_offsetof(PluginFunctionTable, structSize) == 0, "table size field");
/* The same for the callback table, whose size field has no row either. With it at offset 0 and 4
   bytes wide, the first entry falls on offset 4, the place that its number 1 asks for. */
ZORV_STATIC_ASSERT(__builtin_offsetof(PluginCallbackTable, structSize) == 0, "callbacks size");
/* The records that are not built from a list have their fields checked one by one from here on.
   The total size alone would not be enough: two fields of equal width could change places and
   still add up to 44. */
ZORV_STATIC_ASSERT(__builtin_offsetof(PluginInfo, structSize) == 0, "info size field");
/* Follows directly on the 4-byte size. Exchanged with structSize, it would leave the size of the
   record as it is, yet a plugin would read 44 as its id and pass that to ExportFunctions. */
ZORV_STATIC_ASSERT(__builtin_offsetof(PluginInfo, pluginId) == 4, "pluginId");
/* Two words precede the text. The array is given by value and not as a pointer, so the characters
   themselves lie in the record from offset 8 to 39, and a copy of the record carries its name
   along. */
ZORV_STATIC_ASSERT(__builtin_offsetof(PluginInfo, name) == 8, "name");
/* 8 + 32 = 40, so this check also fixes the length of the name array: a name of 36 bytes with the
   reserved bytes removed would still total 44, but it would no longer pass here. */
ZORV_STATIC_ASSERT(__builtin_offsetof(PluginInfo, reserved) == 40, "reserved");
/* First field of the settings record, and the only one that the plugin writes. If it moved, the
   plugin's value would land in a field that the host fills, and the host's value would land on the
   size. */
ZORV_STATIC_ASSERT(__builtin_offsetof(ServerSettings, structSize) == 0, "settings size field");
/* The text starts right behind the size. It is held in the record itself, so a plugin can keep the
   settings after the call without caring how long the host's own copy of the name lives. */
ZORV_STATIC_ASSERT(__builtin_offsetof(ServerSettings, serverName) == 4, "serverName");
/* 4 + 128 = 132, which also holds the length of serverName in place: a longer or shorter array
   would move this field first and be reported here. */
ZORV_STATIC_ASSERT(__builtin_offsetof(ServerSettings, maxPlayers) == 132, "maxPlayers");
/* One word after maxPlayers. The two have the same type, so an exchange would change neither the
   size of the record nor draw a complaint from the compiler; a plugin would simply read the port
   as the player limit. Only the offsets tell them apart. */
ZORV_STATIC_ASSERT(__builtin_offsetof(ServerSettings, port) == 136, "port");
/* The last of the settings fields. Its 4 bytes end at 144, the size checked above, so together the
   two show that nothing follows it and that the record has no padding at its end. */
ZORV_STATIC_ASSERT(__builtin_offsetof(ServerSettings, flags) == 140, "flags");
/* Runs the check over the 45 callback rows, and the next line does so over the 374 operations,
   each row giving one assertion of its own, so an error names the entry that moved. They must come
   after both table types, because an offset can be taken only in a complete type. Assertions add
   no code or data, so including the header in many sources costs nothing at run time. The two
   check macros have no further use and are undefined right afterwards, which keeps them out of the
   plugin's own code. */
ZORV_PLUGIN_CALLBACKS(ZORV_CHECK_CALLBACK_OFFSET)
ZORV_PLUGIN_FUNCTIONS(ZORV_CHECK_FUNCTION_OFFSET)
#undef ZORV_CHECK_CALLBACK_OFFSET
#undef ZORV_CHECK_FUNCTION_OFFSET
#endif

#ifdef __cplusplus
}
#endif

#endif /* ZORV_PLUGIN_API_H */

/* A plugin that records every event it receives, one line each, to
 * "events.txt" in the server's working folder: "<plugin name> <entry number>"
 * followed by the event's arguments. The entry point writes "entry" with the
 * plugin's id. A copy whose name begins with "deny" refuses every allow/deny
 * event; the others allow them. Each line is flushed at once, so the file is
 * complete whatever way the server ends. */
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "tests/plugins/test_plugin.h"

/* Each event callback turns its arguments into one line of text and hands it to Record, which puts
   the plugin's name in front and appends it to the file. The callbacks share two pieces of state,
   the name and the open stream. The entry point must copy the name before anything is recorded,
   because the name both starts each line and decides what Answer returns. */
static char g_szName[32];
/* NULL until Record first opens the file, then kept open for later events. */
static FILE* g_pEvents;

/* Only the first four characters count and case matters: "deny" and "deny2" give 0, while "allow"
   and "Deny" give 1. */
static int32_t Answer(void) {
    return strncmp(g_szName, "deny", 4) == 0 ? 0 : 1;
}

/* If the file cannot be opened the line is dropped without an error, and the next event tries to
   open it again. */
static void Record(const char* text) {
    if (g_pEvents == NULL) {
        /* Append mode lets several copies of the plugin write to the same file without one
           emptying what another has written. */
        g_pEvents = fopen("events.txt", "a");
    }
    if (g_pEvents != NULL) {
        /* The text goes in as an argument, so a percent sign in a chat line or player name is
           written as it stands. */
        fprintf(g_pEvents, "%s %s\n", g_szName, text);
        fflush(g_pEvents);
    }
}

/* The attribute makes the compiler check each event's format against its arguments, so a wrong
   type in the table below shows up at build time. */
static void RecordLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void RecordLine(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    /* Longer text is cut to 1023 characters plus the terminator. */
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Record(line);
}

/* One callback per entry: RECORD writes "<entry> <arguments>" by the given
 * format; DECIDE does the same and answers as this copy decides. */
#define I32 "%" PRId32
/* The parameter list is passed in its own parentheses, so its commas do not split the macro's
   arguments, and it is pasted straight after the function name. RECORD(OnPlayerSpawn, (int32_t
   playerId), ...) defines CbOnPlayerSpawn(int32_t playerId), which for player 7 records "10 7". */
#define RECORD(name, params, ...)            \
    static void ZORV_CDECL Cb##name params { \
        RecordLine(__VA_ARGS__);             \
    }
/* The line is written before the answer is given, so a refused event appears in the file as well. */
#define DECIDE(name, params, ...)               \
    static int32_t ZORV_CDECL Cb##name params { \
        RecordLine(__VA_ARGS__);                \
        return Answer();                        \
    }

/* Written out by hand because its answer must not depend on the name: a "deny" copy also has to
   accept initialisation to receive the events it refuses. */
static int32_t ZORV_CDECL CbOnServerInitialise(void) {
    Record("1");
    return 1;
}

RECORD(OnServerShutdown, (void), "2")
RECORD(OnServerFrame, (float elapsedSeconds), "3 %.3f", (double)elapsedSeconds)
RECORD(OnPlayerConnect, (int32_t playerId), "4 " I32, playerId)
RECORD(OnPlayerDisconnect, (int32_t playerId, int32_t reason), "5 " I32 " " I32, playerId, reason)
RECORD(OnPlayerClientFlagSet, (int32_t playerId), "6 " I32, playerId)
RECORD(OnPlayerClientFlagCleared, (int32_t playerId), "7 " I32, playerId)
DECIDE(OnPlayerRequestClass, (int32_t playerId, int32_t classIndex), "8 " I32 " " I32, playerId,
       classIndex)
DECIDE(OnPlayerRequestSpawn, (int32_t playerId), "9 " I32, playerId)
RECORD(OnPlayerSpawn, (int32_t playerId), "10 " I32, playerId)
RECORD(OnPlayerDeath, (int32_t playerId, int32_t killerId, int32_t reason, int32_t bodyPart),
       "11 " I32 " " I32 " " I32 " " I32, playerId, killerId, reason, bodyPart)
RECORD(OnPlayerUpdate, (int32_t playerId, int32_t updateType), "12 " I32 " " I32, playerId,
       updateType)
DECIDE(OnPlayerRequestEnterVehicle, (int32_t playerId, int32_t vehicleId, int32_t seat),
       "13 " I32 " " I32 " " I32, playerId, vehicleId, seat)
RECORD(OnPlayerEnterVehicle, (int32_t playerId, int32_t vehicleId, int32_t seat),
       "14 " I32 " " I32 " " I32, playerId, vehicleId, seat)
RECORD(OnPlayerExitVehicle, (int32_t playerId, int32_t vehicleId), "15 " I32 " " I32, playerId,
       vehicleId)
RECORD(OnPlayerNameChange, (int32_t playerId, const char* oldName, const char* newName),
       "16 " I32 " %s %s", playerId, oldName, newName)
RECORD(OnPlayerStateChange, (int32_t playerId, int32_t oldState, int32_t newState),
       "17 " I32 " " I32 " " I32, playerId, oldState, newState)
RECORD(OnPlayerActionChange, (int32_t playerId, int32_t oldAction, int32_t newAction),
       "18 " I32 " " I32 " " I32, playerId, oldAction, newAction)
RECORD(OnPlayerStatusBit0Change, (int32_t playerId, int32_t value), "19 " I32 " " I32, playerId,
       value)
RECORD(OnPlayerStatusBit1Change, (int32_t playerId, int32_t value), "20 " I32 " " I32, playerId,
       value)
RECORD(OnPlayerKeysChange, (int32_t playerId, int32_t oldKeys, int32_t newKeys),
       "21 " I32 " " I32 " " I32, playerId, oldKeys, newKeys)
DECIDE(OnPickupPickAttempt, (int32_t pickupId, int32_t playerId), "22 " I32 " " I32, pickupId,
       playerId)
RECORD(OnPickupPicked, (int32_t pickupId, int32_t playerId), "23 " I32 " " I32, pickupId, playerId)
RECORD(ReservedCallback24, (void), "24") /* set, but never called */
RECORD(OnVehicleUpdate, (int32_t vehicleId, int32_t updateType), "25 " I32 " " I32, vehicleId,
       updateType)
RECORD(OnVehicleExplode, (int32_t vehicleId), "26 " I32, vehicleId)
RECORD(OnVehicleRespawn, (int32_t vehicleId), "27 " I32, vehicleId)
RECORD(OnObjectShot, (int32_t objectId, int32_t playerId, int32_t weapon),
       "28 " I32 " " I32 " " I32, objectId, playerId, weapon)
RECORD(OnObjectTouched, (int32_t objectId, int32_t playerId), "29 " I32 " " I32, objectId, playerId)
DECIDE(OnPlayerChat, (int32_t playerId, const char* text), "30 " I32 " %s", playerId, text)
DECIDE(OnPlayerCommand, (int32_t playerId, const char* text), "31 " I32 " %s", playerId, text)
DECIDE(OnPlayerPrivateMessage, (int32_t playerId, int32_t targetId, const char* text),
       "32 " I32 " " I32 " %s", playerId, targetId, text)
RECORD(OnPluginCommand, (uint32_t commandId, const char* text), "33 %" PRIu32 " %s", commandId,
       text)
DECIDE(OnIncomingConnection, (const char* name, const char* password, const char* address),
       "34 %s %s %s", name, password, address)
RECORD(OnEntityPoolChange, (int32_t entityType, int32_t id, int32_t deleted),
       "35 " I32 " " I32 " " I32, entityType, id, deleted)
RECORD(OnKeyBindDown, (int32_t playerId, int32_t bindId), "36 " I32 " " I32, playerId, bindId)
RECORD(OnKeyBindUp, (int32_t playerId, int32_t bindId), "37 " I32 " " I32, playerId, bindId)
RECORD(OnPlayerAwayChange, (int32_t playerId, int32_t away), "38 " I32 " " I32, playerId, away)
RECORD(OnPlayerSpectate, (int32_t playerId, int32_t targetId), "39 " I32 " " I32, playerId,
       targetId)
RECORD(OnClientData, (int32_t playerId, const char* data), "40 " I32 " %s", playerId, data)

static void ZORV_CDECL CbOnServerPerformanceReport(int32_t count, const char* const* names,
                                                   const uint64_t* totals) {
    char line[1024];
    int at = snprintf(line, sizeof(line), "41 %" PRId32, count);
    /* snprintf returns the length the text needed, not what fitted, so after a cut the position
       can pass the end of the buffer. The test on it ends the loop then, before the remaining size
       could wrap round to a huge unsigned value. */
    for (int32_t i = 0; i < count && at < (int)sizeof(line); i++) {
        /* With count 2, names "a" and "b" and totals 5 and 7, the line grows from "41 2" to "41 2
           a=5 b=7". */
        at += snprintf(line + at, sizeof(line) - (size_t)at, " %s=%" PRIu64, names[i], totals[i]);
    }
    /* The line is already formatted, so it goes to Record and not through RecordLine, which would
       read it as a format. */
    Record(line);
}

/* The checkpoint or sphere comes before the player here, so "42 3 7" is checkpoint 3 and player 7. */
RECORD(OnCheckpointEntered, (int32_t checkpointId, int32_t playerId), "42 " I32 " " I32,
       checkpointId, playerId)
RECORD(OnCheckpointExited, (int32_t checkpointId, int32_t playerId), "43 " I32 " " I32,
       checkpointId, playerId)
RECORD(OnSphereEntered, (int32_t sphereId, int32_t playerId), "44 " I32 " " I32, sphereId, playerId)
RECORD(OnSphereExited, (int32_t sphereId, int32_t playerId), "45 " I32 " " I32, sphereId, playerId)

ZORV_TEST_PLUGIN_ENTRY {
    (void)functions;
    /* Copies 32 bytes whatever the length of the name, so the source field must be at least that
       large and hold its terminator within them. */
    memcpy(g_szName, info->name, sizeof(g_szName));
    RecordLine("entry " I32, info->pluginId);
    ZORV_TEST_SET_EVERY_CALLBACK()
    return 1;
}

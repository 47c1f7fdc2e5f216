/* A game mode for the chat, admin, hit and pickup end-to-end tests. It
 * refuses chat lines that begin with "deny", writes one line per chat,
 * private-message, command, client-data and pickup event to "events.txt",
 * and obeys a few commands, so that a bot can drive the server's
 * operations:
 *   /health <value>                       the sender's health
 *   /pickup <model> <quantity> <respawn ms>   at the sender's position
 *   /explode <x> <y> <z>                  an explosion of type 2 in world 1
 *   /sound <sound> <x> <y> <z>            a sound in world 1
 *   /deleteonpick                         the next pickup attempt deletes the pickup
 */
#include <stdio.h>
#include <string.h>

#include "tests/plugins/test_plugin.h"

static PluginFunctionTable* g_functions;
static int g_deleteOnPick;

static void Record(const char* format, int a, int b, const char* text) {
    FILE* file = fopen("events.txt", "a");
    if (file != NULL) {
        fprintf(file, format, a, b, text);
        fputc('\n', file);
        fclose(file);
    }
}

static int32_t ZORV_CDECL OnPlayerChat(int32_t playerId, const char* text) {
    Record("chat|%d|%d|%s", playerId, (int)strlen(text), text);
    return strncmp(text, "deny", 4) == 0 ? 0 : 1;
}

static int32_t ZORV_CDECL OnPlayerPrivateMessage(int32_t playerId, int32_t targetId,
                                                 const char* text) {
    Record("private|%d|%d|%s", playerId, targetId, text);
    return 1;
}

static void RunCommand(int32_t playerId, const char* text) {
    float x = 0, y = 0, z = 0, value = 0;
    int model = 0, quantity = 0, respawn = 0, sound = 0;
    if (sscanf(text, "/health %f", &value) == 1) {
        g_functions->SetPlayerHealth(playerId, value);
    } else if (sscanf(text, "/pickup %d %d %d", &model, &quantity, &respawn) == 3) {
        g_functions->GetPlayerPosition(playerId, &x, &y, &z);
        int id = g_functions->CreatePickup(model, 1, quantity, x, y, z, 255, 1);
        g_functions->SetPickupRespawnTime(id, respawn);
        Record("created|%d|%d|%s", id, 0, "");
    } else if (sscanf(text, "/explode %f %f %f", &x, &y, &z) == 3) {
        g_functions->CreateExplosion(1, 2, x, y, z, playerId, 0);
    } else if (sscanf(text, "/sound %d %f %f %f", &sound, &x, &y, &z) == 4) {
        g_functions->PlaySound(1, sound, x, y, z);
    } else if (strcmp(text, "/deleteonpick") == 0) {
        g_deleteOnPick = 1;
    }
}

static int32_t ZORV_CDECL OnPlayerCommand(int32_t playerId, const char* text) {
    Record("command|%d|%d|%s", playerId, 0, text);
    RunCommand(playerId, text);
    return 1;
}

static void ZORV_CDECL OnClientData(int32_t playerId, const char* data) {
    Record("data|%d|%d|%s", playerId, (int)strlen(data), "");
}

static int32_t ZORV_CDECL OnPickupPickAttempt(int32_t pickupId, int32_t playerId) {
    Record("attempt|%d|%d|%s", pickupId, playerId, "");
    if (g_deleteOnPick) {
        g_deleteOnPick = 0;
        g_functions->DeletePickup(pickupId);
    }
    return 1;
}

static void ZORV_CDECL OnPickupPicked(int32_t pickupId, int32_t playerId) {
    Record("picked|%d|%d|%s", pickupId, playerId, "");
}

ZORV_TEST_PLUGIN_ENTRY {
    (void)info;
    g_functions = functions;
    callbacks->OnPlayerChat = OnPlayerChat;
    callbacks->OnPlayerPrivateMessage = OnPlayerPrivateMessage;
    callbacks->OnPlayerCommand = OnPlayerCommand;
    callbacks->OnClientData = OnClientData;
    callbacks->OnPickupPickAttempt = OnPickupPickAttempt;
    callbacks->OnPickupPicked = OnPickupPicked;
    return 1;
}

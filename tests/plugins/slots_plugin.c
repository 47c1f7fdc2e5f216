/* A plugin that calls slots 0 to 44 from its entry point and from the
 * initialise event and checks their answers. It writes "slots.txt" in the
 * server's working folder: a "FAIL <check>" line for every answer that is not
 * as expected, a marker line after each phase, and then it shuts the server
 * down through ShutdownServer. The test's server.cfg sets the server name
 * "Slot Test", max players 20 and password "secret". */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "tests/plugins/test_plugin.h"

/* The checks run in two phases, first from the entry point while there is no server object, then
   from the initialise event once there is one. They change the server as they go (name, password,
   player limit, world values), so later checks rely on what earlier ones left behind and their
   order matters. The function table pointer is stored before the first check, as the check
   functions call through it. The define stands before the include so that the header can see it. */
#define ZORV_CHECK_FILE "slots.txt"
#include "tests/plugins/plugin_checks.h"

static PluginFunctionTable* g_pFuncs;
static PluginInfo* g_pInfo;
/* Carries the text from OnPluginCommand back to CheckMessages, which compares it right after
   sending the command. */
static char g_szCommand[64];

static void CheckBeforeTheServerExists(void) {
    PluginFunctionTable* f = g_pFuncs;
    int32_t id = g_pInfo->pluginId;
    CHECK(f->GetServerVersion() == 66215);
    /* Plugin ids count from 0 and this plugin is the latest loaded at this point, so id 2 would
       mean three plugins. */
    CHECK(f->GetNumberOfPlugins() == id + 1);
    char upper[32];
    strcpy(upper, g_pInfo->name);
    /* Upper-cases the plugin's own name to show that FindPlugin ignores case. */
    for (char* p = upper; *p; p++) {
        if (*p >= 'a' && *p <= 'z') {
            *p = (char)(*p - 'a' + 'A');
        }
    }
    CHECK(f->FindPlugin(upper) == id);
    /* Static because the server hands back this very pointer, as the next checks compare addresses
       and not contents; the table has to outlive this function. */
    static const int32_t exports[2] = {11, 22};
    CHECK(f->ExportFunctions(id, exports, sizeof(exports)) == 1);
    uint32_t size = 0;
    CHECK(f->GetPluginExports(id, &size) == exports && size == sizeof(exports));
    /* An unknown id must also reset the size, which still holds 8 from the call before. */
    CHECK(f->GetPluginExports(id + 1, &size) == NULL && size == 0);
    PluginInfo info;
    memset(&info, 0x55, sizeof(info));
    /* The caller's structSize limits how much is filled in. With 8 only structSize and pluginId
       are written, so the name keeps its 0x55 bytes, while structSize comes back as the full size. */
    info.structSize = 8;
    CHECK(f->GetPluginInfo(id, &info) == 1);
    CHECK(info.structSize == sizeof(PluginInfo) && info.pluginId == id && info.name[0] == 0x55);
    /* The clock starts anywhere; it only never goes back. */
    uint64_t now = 0, later = 0;
    CHECK(f->GetTime(&now) == 1 && f->GetTime(&later) == 1 && later >= now);
    CHECK(f->GetTime(NULL) == 1);
    CHECK(f->LogMessage("slots entry %s", "%s%n%x") == 1);
    /* The server object does not exist yet: these answer their missing value. */
    char buf[16] = "unchanged";
    ServerSettings settings;
    CHECK(f->GetMaxPlayers() == 0);
    /* A failed GetServerName leaves the buffer alone, whereas GetPlayerName below empties it. */
    CHECK(f->GetServerName(buf, sizeof(buf)) == 0 && strcmp(buf, "unchanged") == 0);
    CHECK(f->SetServerName("early") == 0);
    CHECK(f->GetServerSettings(&settings) == 0);
    CHECK(f->SendClientMessage(-1, 0xFFFFFFFFu, "early") == 0);
    CHECK(f->GetPlayerName(0, buf, sizeof(buf)) == 0 && buf[0] == '\0');
    CHECK(f->CreateVehicle(130, 1, 0, 0, 0, 0, 1, 1) == 0);
    /* The missing value is not 0 for every slot: a colour answers all bits set. */
    CHECK(f->GetPlayerColour(0) == 0xFFFFFFFFu);
    CHECK(f->GetHour() == 0 && f->SetHour(5) == 0);
    CHECK(f->GetWorldFloat3() == 0.0f && f->GetVehicleRespawnHeight() == 0.0f);
    CHECK(f->GetWorldBounds(NULL, NULL, NULL, NULL) == 0);
    Write("entry done");
}

static void CheckTexts(void) {
    PluginFunctionTable* f = g_pFuncs;
    char buf[128];
    CHECK(f->GetServerName(buf, sizeof(buf)) == 1 && strcmp(buf, "Slot Test") == 0);
    CHECK(f->SetServerName("Renamed Server") == 1);
    CHECK(f->GetServerName(buf, sizeof(buf)) == 1 && strcmp(buf, "Renamed Server") == 0);
    /* The size includes the terminator: 1 leaves room for an empty text only, and 5 gives the four
       characters "Rena". */
    CHECK(f->GetServerName(buf, 1) == 1 && buf[0] == '\0');
    CHECK(f->GetServerName(buf, 5) == 1 && strcmp(buf, "Rena") == 0);
    CHECK(f->GetServerPassword(buf, sizeof(buf)) == 1 && strcmp(buf, "secret") == 0);
    CHECK(f->SetServerPassword("other") == 1);
    CHECK(f->GetServerPassword(buf, sizeof(buf)) == 1 && strcmp(buf, "other") == 0);
    CHECK(f->SetGameModeText("Race Mode") == 1);
    CHECK(f->GetGameModeText(buf, sizeof(buf)) == 1 && strcmp(buf, "Race Mode") == 0);
    strcpy(buf, "keep");
    /* Size 0 still answers 1 but must not touch the buffer. */
    CHECK(f->GetGameModeText(buf, 0) == 1 && strcmp(buf, "keep") == 0);
}

static void CheckSettings(void) {
    PluginFunctionTable* f = g_pFuncs;
    ServerSettings settings;
    /* The filler makes sure that the values checked below were really written by the call. */
    memset(&settings, 0x77, sizeof(settings));
    settings.structSize = 1234;
    CHECK(f->GetServerSettings(&settings) == 1);
    /* Unlike GetPluginInfo, this slot leaves the caller's structSize as it was. */
    CHECK(settings.structSize == 1234);
    CHECK(strcmp(settings.serverName, "Slot Test") == 0);
    CHECK(settings.maxPlayers == 20);
    CHECK(settings.flags == 0);
    char line[64];
    /* The port is written out and not checked here, so the reader of the file can compare it. */
    snprintf(line, sizeof(line), "port %" PRIu32, settings.port);
    Write(line);
    CHECK(f->GetMaxPlayers() == 20);
    /* The limit stays at 10 for the checks that follow. */
    CHECK(f->SetMaxPlayers(10) == 1);
    CHECK(f->GetMaxPlayers() == 10);
    CHECK(f->GetServerSettings(&settings) == 1 && settings.maxPlayers == 10);
}

static void CheckMessages(void) {
    PluginFunctionTable* f = g_pFuncs;
    CHECK(f->SendClientMessage(100, 0xFFFFFFFFu, "to nobody") == 0);
    /* Player 5 is within the limit of 10 but nobody is there, so it fails just as the out-of-range
       100 does. */
    CHECK(f->SendClientMessage(5, 0xFFFFFFFFu, "to nobody") == 0);
    CHECK(f->SendClientMessage(-1, 0xFFFFFFFFu, "to all %d", 1) == 1);
    /* 255 addresses everyone, the same as -1. */
    CHECK(f->SendClientMessage(255, 0xFFFFFFFFu, "to all %d", 2) == 1);
    CHECK(f->SendGameMessage(100, 3, "to nobody") == 0);
    CHECK(f->SendGameMessage(-1, 3, "to all") == 1);
    CHECK(f->LogMessage("%s", "slots init 100%") == 1);
    CHECK(f->SendPluginCommand(42, "command %d", 7) == 1);
    /* The command reaches this plugin's own OnPluginCommand before SendPluginCommand returns, so
       the text is ready to compare. */
    CHECK(strcmp(g_szCommand, "42 command 7") == 0);
}

static void CheckWorld(void) {
    PluginFunctionTable* f = g_pFuncs;
    float maxX = 0, minX = 0, maxY = 0, minY = 0;
    CHECK(f->GetWorldBounds(&maxX, &minX, &maxY, &minY) == 1);
    CHECK(maxX == 1550.0f && minX == -2350.0f && maxY == 1950.0f && minY == -1950.0f);
    CHECK(f->SetWorldBounds(10.0f, -10.0f, 20.0f, -20.0f) == 1);
    /* A NULL pointer skips that value and the others are still filled in. */
    CHECK(f->GetWorldBounds(&maxX, NULL, NULL, &minY) == 1 && maxX == 10.0f && minY == -20.0f);

    uint32_t v1 = 0, v2 = 0, colour = 0, v6 = 0, v7 = 0;
    float v3 = 0, v4 = 0;
    CHECK(f->GetExtraSettings(&v1, &v2, &v3, &v4, &colour, &v6, &v7) == 1);
    CHECK(v1 == 4096 && v2 == 2048 && v3 == 2.0f && v4 == 3.0f && colour == 0xC8C8C8 &&
          v6 == 4000 && v7 == 2000);
    CHECK(f->SetExtraSettings(1, 2, 3.5f, 4.5f, 0xABCDEF, 6, 7) == 1);
    CHECK(f->GetExtraSettings(&v1, NULL, &v3, NULL, &colour, NULL, &v7) == 1);
    CHECK(v1 == 1 && v3 == 3.5f && colour == 0xABCDEF && v7 == 7);

    CHECK(f->GetTimeRate() == 0);
    CHECK(f->SetTimeRate(1000) == 1 && f->GetTimeRate() == 1000);
    CHECK(f->GetHour() == 12 && f->GetMinute() == 0 && f->GetClockByte0() == 0);
    /* Hours are not limited to a day: 25 is kept. */
    CHECK(f->SetHour(25) == 1 && f->GetHour() == 25);
    /* The clock values are stored as single bytes, so 256 becomes 0, -1 becomes 255 and 0x1FF
       becomes 0xFF. */
    CHECK(f->SetHour(256) == 1 && f->GetHour() == 0);
    CHECK(f->SetMinute(-1) == 1 && f->GetMinute() == 255);
    CHECK(f->SetClockByte0(0x1FF) == 1 && f->GetClockByte0() == 0xFF);

    CHECK(f->GetWorldFloat0() == 0.008f && f->GetWorldFloat1() == 1.0f);
    CHECK(f->GetWorldFloat2() == 6.0f && f->GetWorldFloat3() == 10000.0f);
    CHECK(f->SetWorldFloat0(0.5f) == 1 && f->GetWorldFloat0() == 0.5f);
    CHECK(f->SetWorldFloat1(1.5f) == 1 && f->GetWorldFloat1() == 1.5f);
    CHECK(f->SetWorldFloat2(2.5f) == 1 && f->GetWorldFloat2() == 2.5f);
    CHECK(f->SetWorldFloat3(3.5f) == 1 && f->GetWorldFloat3() == 3.5f);
    CHECK(f->GetWorldSettingsByte() == 0);
    /* Also one byte: 300 - 256 = 44. */
    CHECK(f->SetWorldSettingsByte(300) == 1 && f->GetWorldSettingsByte() == 44);
    CHECK(f->GetVehicleRespawnHeight() == 200.0f);
    CHECK(f->SetVehicleRespawnHeight(-5.0f) == 1 && f->GetVehicleRespawnHeight() == -5.0f);
}

static int32_t ZORV_CDECL OnServerInitialise(void) {
    CheckTexts();
    /* CheckTexts renamed the server; the settings record shows the name as
     * configured only before that, so read it on a fresh name. */
    g_pFuncs->SetServerName("Slot Test");
    CheckSettings();
    CheckMessages();
    CheckWorld();
    Write("init done");
    /* The call returns here before the server ends, so a wrong answer can still be reported; the
       "shutdown" marker comes from OnServerShutdown. */
    CHECK(g_pFuncs->ShutdownServer() == 1);
    return 1;
}

static void ZORV_CDECL OnPluginCommand(uint32_t commandId, const char* text) {
    /* The server has already put the arguments into the text, so "command %d" with 7 arrives as
       "command 7" and is stored as "42 command 7". */
    snprintf(g_szCommand, sizeof(g_szCommand), "%" PRIu32 " %s", commandId, text);
}

static void ZORV_CDECL OnServerShutdown(void) {
    Write("shutdown");
}

/* The structure sizes are compared first, since a header that disagrees with the server would make
   the slots and fields used afterwards land in the wrong place. */
ZORV_TEST_PLUGIN_ENTRY {
    g_pFuncs = functions;
    g_pInfo = info;
    CHECK(functions->structSize == sizeof(PluginFunctionTable));
    CHECK(callbacks->structSize == sizeof(PluginCallbackTable));
    CHECK(info->structSize == sizeof(PluginInfo));
    CheckBeforeTheServerExists();
    callbacks->OnServerInitialise = OnServerInitialise;
    callbacks->OnPluginCommand = OnPluginCommand;
    callbacks->OnServerShutdown = OnServerShutdown;
    return 1;
}

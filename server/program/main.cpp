// The entry point: opens the log, prints the banner, installs the console
// handler, runs the server's frame loop until the quit flag is set, and tears
// the server down.
#include <cstdio>

#include "base/fatal_exit.h"
#include "base/print.h"
#include "platform/console_events.h"
#include "platform/sleep.h"
#include "server/core/console_control.h"
#include "server/core/server.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/table_context.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"

namespace {

constexpr uint32_t kFrameSleepMs = 5;

void OpenLog() {
    g_pLogFile = fopen("server_log.txt", "a");
    if (g_pLogFile == nullptr) {
        ConsolePrint("Failed to open server_log.txt in append mode.\n");
    }
}

void PrintBanner() {
    Print("\n Zorv Server");
    Print(" -------------------------------");
    Print(" Version 0.4 (04rel002), Linux build");
}

void CloseLog() {
    if (g_pLogFile != nullptr) {
        fclose(g_pLogFile);
        g_pLogFile = nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Line-buffered even into a pipe or file, so that every console line is
    // visible at once to whoever watches the server.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    // The plugin host lives until the process ends: the plugins' libraries
    // stay loaded, and their table reaches the running server through the
    // context bound here.
    CPluginManager plugins(&FillPluginFunctionTable);
    PluginTableContext table;
    table.pHost = &plugins;
    BindPluginTable(&table);
    SetLogMessageTable(plugins.GetFunctionTable());
    OpenLog();
    PrintBanner();
    if (!PlatformInstallConsoleEventHandler(ConsoleCtrlHandler)) {
        Print("Warning: console events could not be hooked; stop the server with SIGKILL.");
    }

    // The table reaches the server only once it is built, and until it is
    // gone: what the plugins call while it shuts down still finds it.
    CServer* server = new CServer(&plugins, argc, argv);
    table.pServer = server;

    if (plugins.OnServerInitialise() == 0) {
        Print("One or more plugins failed to initialise, quitting.\n");
        FatalExit();
    }

    while (g_bQuit.load() == 0) {
        server->Process();
        PlatformSleepMs(kFrameSleepMs);
    }

    plugins.OnServerShutdown();
    delete server;
    table.pServer = nullptr;
    CloseLog();
    BindPluginTable(nullptr);
    SetLogMessageTable(nullptr);
    return 0;
}

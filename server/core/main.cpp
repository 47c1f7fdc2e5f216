// The entry point: opens the log, prints the banner, installs the console
// handler, runs the server's frame loop until the quit flag is set, and tears
// the server down.
#include <cstdio>

#include "platform/console_events.h"
#include "platform/sleep.h"
#include "server/core/console_control.h"
#include "server/core/print.h"
#include "server/core/server.h"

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

    // The plugin manager is created here and g_pPluginFuncs set to its function table
    // (plugin host).
    OpenLog();
    PrintBanner();
    if (!PlatformInstallConsoleEventHandler(ConsoleCtrlHandler)) {
        Print("Warning: console events could not be hooked; stop the server with SIGKILL.");
    }

    g_pServer = new CServer(argc, argv);

    // The plugins' initialise event is raised here; a refusal ends the process (plugin host).

    while (g_bQuit.load() == 0) {
        g_pServer->Process();
        PlatformSleepMs(kFrameSleepMs);
    }

    // The plugins' shutdown event is raised here (plugin host).
    delete g_pServer;
    g_pServer = nullptr;
    CloseLog();
    return 0;
}

#include "platform/console_events.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<ConsoleEventHandler> g_consoleHandler{nullptr};

const int kConsoleSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

void OnConsoleSignal(int signalNumber) {
    ConsoleEventHandler handler = g_consoleHandler.load();
    int event = PlatformConsoleEventForSignal(signalNumber);
    if (handler != nullptr && event >= 0 && handler(static_cast<uint32_t>(event)) != 0) {
        return;
    }
    // Unhandled: the default action ends the process, as an unhandled console
    // event does. Both calls are async-signal-safe.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

static_assert(std::atomic<ConsoleEventHandler>::is_always_lock_free,
              "the handler pointer is read inside a signal handler");

int PlatformConsoleEventForSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
            return CONSOLE_EVENT_INTERRUPT;
        case SIGQUIT:
            return CONSOLE_EVENT_BREAK;
        case SIGHUP:
            return CONSOLE_EVENT_CLOSE;
        case SIGTERM:
            return CONSOLE_EVENT_SHUTDOWN;
        default:
            return -1;
    }
}

bool PlatformInstallConsoleEventHandler(ConsoleEventHandler handler) {
    g_consoleHandler.store(handler);
    struct sigaction action = {};
    action.sa_handler = OnConsoleSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls so that file writes of the main thread
    // are not cut short by a console event.
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (int signalNumber : kConsoleSignals) {
        if (sigaction(signalNumber, &action, nullptr) != 0) {
            installed = false;
        }
    }
    return installed;
}
